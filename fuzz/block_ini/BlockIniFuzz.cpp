// "block.ini", the list of server blocks, read by the registry's loader into a
// fresh registry. The same bytes also stand as the file of block "1000", so
// the block-file reader runs too whenever the list names that block.

#include <filesystem>

#include "Halvane/Blocks/Blocks.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = vxfuzz::tempFolder() + "/block";
    std::filesystem::create_directories(folder);
    vxfuzz::writeTempFile("block/block.ini", data, size);
    vxfuzz::writeTempFile("block/1000.ini", data, size);
    Blocks blocks(nullptr, Blocks::Folders{folder, folder, folder, folder});
    blocks.loadQuoteBlocks();
    (void)blocks.findBlock(Blocks::kMasterBlockId);
    return 0;
}
