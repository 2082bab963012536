#include "platform/engine/EnumList.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace kami {
namespace {

// A list this cannot read is a mistake in the code, met at start-up by every build.
[[noreturn]] void Unparsable(std::string_view list) {
    std::fprintf(stderr, "cannot read the member names of an enumeration from \"%.*s\"\n",
                 static_cast<int>(list.size()), list.data());
    std::abort();
}

} // namespace

EnumMembers detail::ParseEnumMembers(std::string_view list, std::initializer_list<EnumValue> values) {
    const std::string_view all = list;
    EnumMembers members;
    auto value = values.begin();
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        std::size_t begin = item.find_first_not_of(" \t\n");
        if (begin == std::string_view::npos) continue;
        item.remove_prefix(begin);
        std::size_t end = 0;
        while (end < item.size() && (std::isalnum(static_cast<unsigned char>(item[end])) || item[end] == '_'))
            ++end;
        // A comma inside a member's value would part it in two: the lists have one comma per member.
        if (end == 0 || value == values.end()) Unparsable(all);
        members.emplace_back(std::string(item.substr(0, end)), value->value);
        ++value;
    }
    if (value != values.end()) Unparsable(all);
    return members;
}

} // namespace kami
