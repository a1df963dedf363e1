#include <clocale>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The program runs with a UTF-8 locale; conversions depend on it.
    std::setlocale(LC_ALL, "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
