// The largest whole multiple of the 640 x 480 picture in a room of WIDTH x HEIGHT pixels, as the
// native displays fit it, for the web page's test to hold the page's own fit against.
//   picture_fit_reference WIDTH HEIGHT
#include <cstdio>
#include <cstdlib>

#include "platform/picture/picture.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: picture_fit_reference WIDTH HEIGHT\n");
        return 2;
    }
    std::printf("%d\n", picture_whole_multiple(std::atoi(argv[1]), std::atoi(argv[2])));
    return 0;
}
