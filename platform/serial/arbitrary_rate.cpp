#include "platform/serial/arbitrary_rate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace platform::serial_detail {

bool SetArbitraryRate(int fd, uint32_t baud) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    // No separate input rate: the kernel then runs input at the output rate.
    t.c_cflag &= ~(CBAUD | CIBAUD);
    t.c_cflag |= BOTHER;
    t.c_ospeed = baud;
    t.c_ispeed = baud;
    if (ioctl(fd, TCSETS2, &t) != 0) return false;
    uint32_t back = 0;
    return GetActualRate(fd, &back) && back == baud;
}

bool GetActualRate(int fd, uint32_t* baud) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    *baud = t.c_ospeed;
    return true;
}

}  // namespace platform::serial_detail
