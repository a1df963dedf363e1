// Scrambles or unscrambles a file with the program's local-file scrambler, for
// preparing fixtures such as "License", "Server" or "Accounts.json" by hand.
//
//   scramble enc IN OUT    plain IN  -> scrambled OUT
//   scramble dec IN OUT    scrambled IN -> plain OUT

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Include/VXSecret.h"
#include "VXUtility/Json/ReplaceFile.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: scramble enc|dec IN OUT\n");
    return 2;
}

bool readAll(const char* path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return usage();
    const bool encode = std::strcmp(argv[1], "enc") == 0;
    if (!encode && std::strcmp(argv[1], "dec") != 0) return usage();

    std::vector<uint8_t> bytes;
    if (!readAll(argv[2], bytes)) {
        std::fprintf(stderr, "scramble: cannot read %s\n", argv[2]);
        return 1;
    }
    VXSecret secret;
    if (encode) secret.encode(bytes.data(), bytes.size(), bytes.data());
    else secret.decode(bytes.data(), bytes.size(), bytes.data());

    ReplaceFile out(argv[3]);
    if (!out.open() || !out.write(bytes.data(), bytes.size()) || !out.commit()) {
        std::fprintf(stderr, "scramble: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
