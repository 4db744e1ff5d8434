#include <new>

#include "driver/driver.h"
#include "platform/graphics.h"
#include "platform/signals.h"
#include "store/store.h"

int main(int argc, char** argv) {
    signals_install();
    // Only tests and benchmarks read the count of record fetches.
    store_count_fetches(false);
    std::set_new_handler(end_run_out_of_memory);
    if (!graphics_configure()) return 1;
    return run_wendril(argc, argv);
}
