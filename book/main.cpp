/*
 * Sets up signal handling and the out-of-memory handler before run_book makes its first
 * allocation.
 */
#include <cstdlib>
#include <exception>
#include <new>

#include "book/book.h"
#include "platform/signals/signals.h"

void __gnu_cxx::__verbose_terminate_handler() {
    std::abort();
}

int main(int argc, char** argv) {
    signals_install();
    std::set_new_handler(end_book_out_of_memory);
    return run_book(argc, argv);
}
