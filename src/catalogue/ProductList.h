#pragma once
#include <Qt>

namespace varnix {

// The tag stored with each entry of the product selector, under
// ProductTagRole, tells the commands which kind of product it is.
enum TProductTag : int {
    PlaceholderTag = -1,
    CatalogueProductTag = 0,
    BotProductTag = 1,
};
inline constexpr int ProductTagRole = Qt::UserRole;

} // namespace varnix
