#pragma once
#include <pugixml.hpp>
#include <vector>

namespace varnix {

// The element children of a manifest element, in document order: the
// entries a check walks and counts for its progress bar. Text and
// comments between them are not entries.
inline std::vector<pugi::xml_node> ElementChildren(pugi::xml_node parent)
{
    std::vector<pugi::xml_node> children;
    for (const pugi::xml_node child : parent.children())
        if (child.type() == pugi::node_element)
            children.push_back(child);
    return children;
}

} // namespace varnix
