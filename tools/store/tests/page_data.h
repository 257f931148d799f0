// The report page's data as the page reads it, for the report tests: a message's fields
// that the writer leaves out at their usual value (DATA.md) put in, so that the tests
// compare every field whether it was written or not.
#pragma once

#include <nlohmann/json.hpp>

namespace brindlow {
namespace store {

inline nlohmann::json withDefaults(nlohmann::json data) {
    const nlohmann::json message = {
        {"whitelisted", false}, {"status", "ok"}, {"hasCopy", false}, {"copy", nullptr}, {"detail", nullptr}};
    const nlohmann::json reason = {{"by", ""},       {"name", ""},     {"address", ""},
                                   {"body", false},  {"match", nullptr}, {"text", ""}};
    for (nlohmann::json& m : data["messages"]) {
        for (const auto& field : message.items())
            if (!m.contains(field.key())) m[field.key()] = field.value();
        for (const auto& field : reason.items())
            if (!m["reason"].contains(field.key())) m["reason"][field.key()] = field.value();
        if (!m.contains("detailLeftOut")) m["detailLeftOut"] = m["hasCopy"].get<bool>() && m["detail"].is_null();
    }
    return data;
}

}  // namespace store
}  // namespace brindlow
