// Reading the exact line rate needs the kernel's termios2, whose header cannot be mixed
// with <termios.h>; this file keeps it apart.
#include <asm/ioctls.h>
#include <asm/termbits.h>

#include <cstdint>

namespace tessaro {

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace sim {

uint32_t ReadLineRate(int fd) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return 0;
    return t.c_ospeed;
}

}  // namespace sim

}  // namespace tessaro
