/*
 * Looks up subscribed products and parameters by id and derives the display order from the product
 * map; the order has to be rebuilt after Products changes.
 */
#include "weatherdl/xml/WeatherRecords.h"

#include <algorithm>

const WeatherSub_Object* WeatherSub_Product::FindObject(std::int32_t id) const {
    const auto it = Objects.find(id);
    return it == Objects.end() ? nullptr : &it->second;
}

void WeatherSub::Clear() {
    Loaded = false;
    Products.clear();
    ProductOrder.clear();
}

const WeatherSub_Product* WeatherSub::FindProduct(std::int32_t id) const {
    const auto it = Products.find(id);
    return it == Products.end() ? nullptr : &it->second;
}

void WeatherSub::BuildProductOrder() {
    ProductOrder.clear();
    for (const std::int32_t id : PreferredProductOrder)
        if (Products.count(id)) ProductOrder.push_back(id);
    for (const auto& [id, product] : Products) {
        // The search keeps preferred ids from being listed twice: products 3, 9 and 20 give 9, 3,
        // 20.
        if (std::find(ProductOrder.begin(), ProductOrder.end(), id) == ProductOrder.end()) ProductOrder.push_back(id);
    }
}
