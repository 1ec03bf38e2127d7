/*
 * Keeps the callback entries, indexed by MethodId, and generates the _AssignOn setters that fill
 * them for CallHostMethod to read.
 */
#include "callback_table.h"

#include <array>

#include "addinhost/addinhost.h"

namespace addinhost {

namespace {

std::array<RawCallback, static_cast<int>(MethodId::Count)> callbacks{};

} // namespace

RawCallback& CallbackEntry(MethodId id) {
    return callbacks[static_cast<int>(id)];
}

} // namespace addinhost

// The cast drops the callback's signature and CallHostMethod casts it back to the shape's type, so
// the two types must agree. Passing null empties the entry again.
#define ADDINHOST_DEFINE_SETTER_Setter(Name, Shape)                                                \
    bool _AssignOn##Name(T##Name##Callback callback) {                                             \
        addinhost::CallbackEntry(addinhost::MethodId::Name) =                                      \
            reinterpret_cast<addinhost::RawCallback>(callback);                                    \
        return true;                                                                               \
    }
// SequenceStub1 and SequenceStub2 take this empty expansion.
#define ADDINHOST_DEFINE_SETTER_NoSetter(Name, Shape)
#define ADDINHOST_DEFINE_SETTER(Interface, Slot, Name, Missing, Setter, Shape)                     \
    ADDINHOST_DEFINE_SETTER_##Setter(Name, Shape)

ADDINHOST_HOST_METHODS(ADDINHOST_DEFINE_SETTER)
