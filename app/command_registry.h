// The table of named commands that HTML panels raise: each name maps to a command
// number and the handler that runs it. User-interface thread only.
#pragma once

#include <string_view>

#include "base/dyn_array.h"

namespace tessaro {

namespace VexLib {
class CollectionData;
}

// Runs a command by number. The arguments are a node whose values, in order, are
// the command's texts, or null. Returns 1 when the number was known and ran, else 0.
class ICommandHandler {
public:
    virtual int OnCommand(int number, VexLib::CollectionData* arguments) = 0;

protected:
    virtual ~ICommandHandler() = default;
};

class CommandRegistry {
public:
    static constexpr size_t kMaxNameLength = 29;

    // Appends an entry; returns 0 for a name longer than kMaxNameLength. Names are
    // not checked for duplicates; the handler is not owned.
    int Add(std::string_view name, int number, ICommandHandler* handler);
    // Runs the first entry whose name equals `name` ignoring letter case; 0 for a
    // null or unknown name, else the handler's result.
    int Dispatch(const char* name, VexLib::CollectionData* arguments) const;
    // Frees the entries (count and capacity 0); entries own nothing.
    void Clear() { entries_.RemoveAll(); }
    size_t Count() const { return static_cast<size_t>(entries_.GetCount()); }

    // The program's 42 commands, in registration order, all run by `handler`.
    void RegisterApplicationCommands(ICommandHandler* handler);

private:
    struct Entry {
        char name[kMaxNameLength + 1];  // zero-terminated
        int number;
        ICommandHandler* handler;
    };
    DynArray<Entry> entries_{20};
};

}  // namespace tessaro
