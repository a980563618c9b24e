// The devices the system's Bluetooth daemon already knows: BlueZ keeps its paired
// devices as org.bluez.Device1 objects, listed by its object manager on the system bus.
// One GetManagedObjects call (a{oa{sa{sv}}}) gives them all with their address, name,
// alias and paired flag; nothing here talks to the adapter.
#include <systemd/sd-bus.h>

#include <cstring>

#include "base/text.h"
#include "link/bt_bluez_paired.h"

namespace tessaro {

namespace {

constexpr uint64_t kPairedCallTimeoutUs = 3000000;  // the daemon answers at once when it runs

// One Device1 interface's properties, the cursor at its a{sv}.
struct PairedDeviceProperties {
    std::string address, name, alias;
    int paired = 0;
};

int ReadDeviceProperties(sd_bus_message* m, PairedDeviceProperties& p) {
    int r = sd_bus_message_enter_container(m, 'a', "{sv}");
    if (r < 0) return r;
    while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        const char* key = nullptr;
        if ((r = sd_bus_message_read(m, "s", &key)) < 0) return r;
        std::string* text = std::strcmp(key, "Address") == 0 ? &p.address
                            : std::strcmp(key, "Name") == 0  ? &p.name
                            : std::strcmp(key, "Alias") == 0 ? &p.alias
                                                             : nullptr;
        if (text) {
            const char* value = nullptr;
            if ((r = sd_bus_message_read(m, "v", "s", &value)) < 0) return r;
            *text = value ? value : "";
        } else if (std::strcmp(key, "Paired") == 0) {
            if ((r = sd_bus_message_read(m, "v", "b", &p.paired)) < 0) return r;
        } else if ((r = sd_bus_message_skip(m, "v")) < 0) {
            return r;
        }
        if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    }
    if (r < 0) return r;
    return sd_bus_message_exit_container(m);
}

}  // namespace

int ReadBlueZManagedObjects(sd_bus_message* m, const std::string& prefix,
                            std::vector<BtRawDevice>& out) {
    int r = sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}");
    if (r < 0) return r;
    while ((r = sd_bus_message_enter_container(m, 'e', "oa{sa{sv}}")) > 0) {
        const char* path = nullptr;
        if ((r = sd_bus_message_read(m, "o", &path)) < 0) return r;
        if ((r = sd_bus_message_enter_container(m, 'a', "{sa{sv}}")) < 0) return r;
        while ((r = sd_bus_message_enter_container(m, 'e', "sa{sv}")) > 0) {
            const char* interface = nullptr;
            if ((r = sd_bus_message_read(m, "s", &interface)) < 0) return r;
            if (std::strcmp(interface, "org.bluez.Device1") == 0) {
                PairedDeviceProperties p;
                if ((r = ReadDeviceProperties(m, p)) < 0) return r;
                BtRawDevice d;
                d.name = p.name.empty() ? p.alias : p.name;
                if (d.name.size() > 199) d.name.resize(199);
                d.address = p.address;
                const bool named = prefix.empty() || (d.name.size() >= prefix.size() &&
                                                      TextEqualsNoCase(d.name.substr(0, prefix.size()), prefix));
                if (p.paired && named && out.size() < IBtDiscovery::kMaxDevices) out.push_back(d);
            } else if ((r = sd_bus_message_skip(m, "a{sv}")) < 0) {
                return r;
            }
            if ((r = sd_bus_message_exit_container(m)) < 0) return r;
        }
        if (r < 0) return r;
        if ((r = sd_bus_message_exit_container(m)) < 0 || (r = sd_bus_message_exit_container(m)) < 0) return r;
    }
    if (r < 0) return r;
    return sd_bus_message_exit_container(m);
}

bool ListBlueZPairedDevices(const std::string& prefix, std::vector<BtRawDevice>& out, std::string* reason) {
    out.clear();
    sd_bus* bus = nullptr;
    int r = sd_bus_open_system(&bus);
    if (r < 0) {
        if (reason) *reason = std::string("the system bus cannot be reached: ") + std::strerror(-r);
        return false;
    }
    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    // Zeroed, as SD_BUS_ERROR_NULL sets it: that macro is a C compound literal, which
    // clang refuses in C++ under -Wpedantic -Werror.
    sd_bus_error error{};
    r = sd_bus_message_new_method_call(bus, &call, "org.bluez", "/", "org.freedesktop.DBus.ObjectManager",
                                       "GetManagedObjects");
    if (r >= 0) r = sd_bus_call(bus, call, kPairedCallTimeoutUs, &error, &reply);
    if (r < 0) {
        if (reason) {
            *reason = "the Bluetooth daemon did not list its devices: ";
            *reason += sd_bus_error_is_set(&error) && error.message ? error.message : std::strerror(-r);
        }
    } else if ((r = ReadBlueZManagedObjects(reply, prefix, out)) < 0) {
        out.clear();
        if (reason) *reason = std::string("the Bluetooth daemon's device list cannot be read: ") + std::strerror(-r);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    sd_bus_close_unref(bus);  // no flush: a daemon that stopped answering must not hold the caller
    return r >= 0;
}

}  // namespace tessaro
