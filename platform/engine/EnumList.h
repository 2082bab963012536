#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kami {

using EnumMembers = std::vector<std::pair<std::string, std::int64_t>>;

namespace detail {
// One member of a KAMI_ENUM list as a value: `(EnumValue)Angry = 3` is Angry's number, the
// assignment eaten.
struct EnumValue {
    std::int64_t value;
    template <class E>
    requires std::is_enum_v<E>
    constexpr EnumValue(E e) : value(static_cast<std::int64_t>(e)) {}
    constexpr const EnumValue& operator=(std::int64_t) const { return *this; }
};
// Pairs the names in the text of a KAMI_ENUM list ("None = -1, A, B") with the members' numbers.
EnumMembers ParseEnumMembers(std::string_view list, std::initializer_list<EnumValue> values);
} // namespace detail

} // namespace kami

// An enumeration and the names content knows its members by, from one list:
//   KAMI_ENUM(KTriggers, None = 0, Still, Close);          inside a class
//   KAMI_NAMESPACE_ENUM(TextAnchor, UpperLeft, UpperCenter); at namespace scope
// declares `enum class KTriggers : int { None = 0, Still, Close };` and, found by argument-dependent
// lookup, `KamiEnumMembers(KTriggers*)`: {{"None", 0}, {"Still", 1}, {"Close", 2}}.
#define KAMI_ENUM(Name, ...)                                                                                 \
    enum class Name : int { __VA_ARGS__ };                                                                   \
    friend KAMI_ENUM_MEMBERS_OF(Name, __VA_ARGS__)
#define KAMI_NAMESPACE_ENUM(Name, ...)                                                                       \
    enum class Name : int { __VA_ARGS__ };                                                                   \
    [[maybe_unused]] inline KAMI_ENUM_MEMBERS_OF(Name, __VA_ARGS__)
#define KAMI_ENUM_MEMBERS_OF(Name, ...)                                                                      \
    const ::kami::EnumMembers& KamiEnumMembers(Name*) {                                                      \
        using enum Name;                                                                                     \
        static const ::kami::EnumMembers members =                                                           \
            ::kami::detail::ParseEnumMembers(#__VA_ARGS__, {KAMI_FOR_EACH(KAMI_ENUM_VALUE, __VA_ARGS__)});   \
        return members;                                                                                      \
    }
#define KAMI_ENUM_VALUE(member) ((::kami::detail::EnumValue)member),
// KAMI_FOR_EACH(m, a, b, c) is m(a) m(b) m(c), for up to a few hundred arguments.
#define KAMI_FOR_EACH(macro, ...) __VA_OPT__(KAMI_EXPAND(KAMI_FOR_EACH_NEXT(macro, __VA_ARGS__)))
#define KAMI_FOR_EACH_NEXT(macro, first, ...)                                                                \
    macro(first) __VA_OPT__(KAMI_FOR_EACH_AGAIN KAMI_PARENS(macro, __VA_ARGS__))
#define KAMI_FOR_EACH_AGAIN() KAMI_FOR_EACH_NEXT
#define KAMI_PARENS ()
#define KAMI_EXPAND(...) KAMI_EXPAND3(KAMI_EXPAND3(KAMI_EXPAND3(KAMI_EXPAND3(__VA_ARGS__))))
#define KAMI_EXPAND3(...) KAMI_EXPAND2(KAMI_EXPAND2(KAMI_EXPAND2(KAMI_EXPAND2(__VA_ARGS__))))
#define KAMI_EXPAND2(...) KAMI_EXPAND1(KAMI_EXPAND1(KAMI_EXPAND1(KAMI_EXPAND1(__VA_ARGS__))))
#define KAMI_EXPAND1(...) __VA_ARGS__
