// The smallest C++ program that prints a line: what start-up and memory are measured against.
#include <iostream>

int main() {
    std::cout << "Hello, world!\n";
    return 0;
}
