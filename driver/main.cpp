#include <cstdlib>
#include <exception>
#include <new>

#include "driver/driver.h"
#include "platform/graphics/graphics.h"
#include "platform/signals/signals.h"
#include "store/store.h"

// The C++ run-time is built in, and its verbose terminate handler would bring its demangler
// along: 37 KB of code that every run maps. Nothing here throws (a failed allocation ends the run
// through the new handler), so all a terminate could still do is end at once.
void __gnu_cxx::__verbose_terminate_handler() {
    std::abort();
}

int main(int argc, char** argv) {
    signals_install();
    // Only tests and benchmarks read the count of record fetches.
    store_count_fetches(false);
    std::set_new_handler(end_run_out_of_memory);
    if (!graphics_configure()) return 1;
    return run_wendril(argc, argv);
}
