/*
 * Turns a serial device path into a readable name with the help of libudev. stat gives the device
 * number, libudev finds the device by it, and maker and product come from its properties or from
 * the USB device above it. A step that fails leaves the name empty.
 */
#include "platform/serial/com_port_names.h"

#include <libudev.h>
#include <sys/stat.h>

#include "platform/serial/com_port_table.h"

namespace platform {

namespace {

std::string Property(udev_device* device, const char* name) {
    const char* value = device ? ::udev_device_get_property_value(device, name) : nullptr;
    return value ? value : "";
}

std::string Attribute(udev_device* device, const char* name) {
    const char* value = device ? ::udev_device_get_sysattr_value(device, name) : nullptr;
    return value ? value : "";
}

}  // namespace

std::string SerialDeviceFriendlyName(const std::string& devicePath) {
    struct stat st {};
    // stat follows symbolic links, so a link to a port gets the same name as the port itself.
    if (devicePath.empty() || ::stat(devicePath.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return "";
    udev* context = ::udev_new();
    if (!context) return "";
    std::string name;
    udev_device* device = ::udev_device_new_from_devnum(context, 'c', st.st_rdev);
    if (device) {
        // The USB device above the tty knows maker and product; the database's names
        // come first, the device's own strings next.
        udev_device* usb = ::udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
        std::string maker = Property(device, "ID_VENDOR_FROM_DATABASE");
        std::string product = Property(device, "ID_MODEL_FROM_DATABASE");
        // usb is borrowed from device and gets no unref of its own. It is null for a port with no
        // USB device above it, and Attribute then answers an empty string.
        if (maker.empty()) maker = Attribute(usb, "manufacturer");
        if (product.empty()) product = Attribute(usb, "product");
        if (!maker.empty() && !product.empty()) {
            name = maker + " " + product;
        } else if (!product.empty() || !maker.empty()) {
            name = product.empty() ? maker : product;
        } else {
            // Last resort, when neither maker nor product is known.
            name = Property(device, "ID_MODEL");
        }
        ::udev_device_unref(device);
    }
    ::udev_unref(context);
    return name;
}

std::string ComPortFriendlyName(uint16_t number) { return SerialDeviceFriendlyName(ComPortPath(number)); }

}  // namespace platform
