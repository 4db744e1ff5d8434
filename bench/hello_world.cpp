// The smallest C++ program that prints a line, built as the program is (bench/CMakeLists.txt):
// what start-up and memory are measured against, and the floor's start-up.
#include <iostream>

int main() {
    std::cout << "Hello, world!\n";
    return 0;
}
