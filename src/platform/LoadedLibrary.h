#pragma once

namespace varnix {

// Opens the shared library `name` for the life of the process; null when it
// cannot be opened, with the reason written to standard error under
// `purpose` (such as "The transfer library").
void *OpenLibrary(const char *name, const char *purpose);

// Looks `name` up in an opened library; false when it lacks it.
bool ResolveAddress(void *library, const char *name, void *&address);

template <typename Function> bool Resolve(void *library, const char *name, Function &function)
{
    void *address = nullptr;
    if (!ResolveAddress(library, name, address))
        return false;
    function = reinterpret_cast<Function>(address);
    return true;
}

} // namespace varnix
