// The BlueZ backend of the Bluetooth scanner: HCI inquiry for the devices in range, the
// remote name request for their names, SDP for the serial-port channel, and the daemon's
// paired devices for the known-devices pass (bt_bluez_paired.cpp).
#include <bluetooth/bluetooth.h>
#include <bluetooth/hci.h>
#include <bluetooth/hci_lib.h>
#include <bluetooth/sdp.h>
#include <bluetooth/sdp_lib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/log.h"
#include "link/bt_scanner.h"

namespace tessaro {

namespace {

bool StartsNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && TextEqualsNoCase(text.substr(0, prefix.size()), prefix);
}

class BlueZDiscovery final : public IBtDiscovery {
public:
    bool Ready(std::string* reason) override {
        const int id = ::hci_get_route(nullptr);
        if (id < 0) {
            if (reason) *reason = "no Bluetooth adapter is present or powered";
            return false;
        }
        return true;
    }

    bool LookupDevices(const std::string& prefix, bool flushCache, std::vector<BtRawDevice>& out) override {
        out.clear();
        const int id = ::hci_get_route(nullptr);
        if (id < 0) return false;
        // The devices the stack already knows are kept by the system's daemon, not by
        // the adapter: its paired devices come over the system bus. A daemon that cannot
        // be asked leaves the pass empty (said once on the log).
        if (!flushCache) {
            std::string reason;
            if (!ListBlueZPairedDevices(prefix, out, &reason) && !reportedPaired_) {
                reportedPaired_ = true;
                Log(LogLevel::Info, "bluetooth", "no paired devices listed: %s", reason.c_str());
            }
            return true;
        }
        const int sock = ::hci_open_dev(id);
        if (sock < 0) return true;
        const int maxResponses = int(kMaxDevices);
        inquiry_info* info = static_cast<inquiry_info*>(std::calloc(size_t(maxResponses), sizeof(inquiry_info)));
        if (!info) {
            ::close(sock);
            return true;
        }
        // 8 units of 1.28 s: the length of a full inquiry.
        const int found = ::hci_inquiry(id, 8, maxResponses, nullptr, &info, IREQ_CACHE_FLUSH);
        for (int i = 0; i < found && out.size() < kMaxDevices; ++i) {
            char address[19] = {};
            ::ba2str(&info[i].bdaddr, address);
            char name[248] = {};
            if (::hci_read_remote_name(sock, &info[i].bdaddr, sizeof name, name, 5000) < 0) name[0] = 0;
            BtRawDevice d;
            d.name = name;
            if (d.name.size() > 199) d.name.resize(199);
            if (!prefix.empty() && !StartsNoCase(d.name, prefix)) continue;
            d.address = address;
            out.push_back(d);
        }
        std::free(info);
        ::close(sock);
        return true;
    }

    bool LookupSerialChannel(const std::string& address, uint16_t* channel) override {
        bdaddr_t target{};
        if (::str2ba(address.c_str(), &target) != 0) return false;
        bdaddr_t any{};
        sdp_session_t* session = ::sdp_connect(&any, &target, SDP_RETRY_IF_BUSY);
        if (!session) return false;
        uuid_t serial;
        ::sdp_uuid16_create(&serial, SERIAL_PORT_SVCLASS_ID);
        sdp_list_t* search = ::sdp_list_append(nullptr, &serial);
        uint32_t range = 0x0000FFFF;
        sdp_list_t* attributes = ::sdp_list_append(nullptr, &range);
        sdp_list_t* records = nullptr;
        bool ok = false;
        if (::sdp_service_search_attr_req(session, search, SDP_ATTR_REQ_RANGE, attributes, &records) == 0) {
            for (sdp_list_t* r = records; r; r = r->next) {
                auto* record = static_cast<sdp_record_t*>(r->data);
                sdp_list_t* protocols = nullptr;
                if (!ok && ::sdp_get_access_protos(record, &protocols) == 0) {
                    const int port = ::sdp_get_proto_port(protocols, RFCOMM_UUID);
                    if (port > 0) {
                        *channel = uint16_t(port);
                        ok = true;
                    }
                    for (sdp_list_t* p = protocols; p; p = p->next)
                        ::sdp_list_free(static_cast<sdp_list_t*>(p->data), nullptr);
                    ::sdp_list_free(protocols, nullptr);
                }
                ::sdp_record_free(record);
            }
            ::sdp_list_free(records, nullptr);
        }
        ::sdp_list_free(search, nullptr);
        ::sdp_list_free(attributes, nullptr);
        ::sdp_close(session);
        return ok;
    }

private:
    bool reportedPaired_ = false;
};

}  // namespace

std::unique_ptr<IBtDiscovery> MakeBlueZDiscovery() { return std::make_unique<BlueZDiscovery>(); }

}  // namespace tessaro
