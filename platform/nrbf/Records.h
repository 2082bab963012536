#pragma once

#include "platform/nrbf/Graph.h"

#include <cstddef>
#include <cstdint>

// Record type numbers of the stream and the width of fixed-size primitives; shared by the reader
// and the writer only.
namespace kami::nrbf::RecordType {

inline constexpr std::uint8_t SerializedStreamHeader = 0;
inline constexpr std::uint8_t ClassWithId = 1;
inline constexpr std::uint8_t SystemClassWithMembers = 2;
inline constexpr std::uint8_t ClassWithMembers = 3;
inline constexpr std::uint8_t SystemClassWithMembersAndTypes = 4;
inline constexpr std::uint8_t ClassWithMembersAndTypes = 5;
inline constexpr std::uint8_t BinaryObjectString = 6;
inline constexpr std::uint8_t BinaryArray = 7;
inline constexpr std::uint8_t MemberPrimitiveTyped = 8;
inline constexpr std::uint8_t MemberReference = 9;
inline constexpr std::uint8_t ObjectNull = 10;
inline constexpr std::uint8_t MessageEnd = 11;
inline constexpr std::uint8_t BinaryLibrary = 12;
inline constexpr std::uint8_t ObjectNullMultiple256 = 13;
inline constexpr std::uint8_t ObjectNullMultiple = 14;
inline constexpr std::uint8_t ArraySinglePrimitive = 15;
inline constexpr std::uint8_t ArraySingleObject = 16;
inline constexpr std::uint8_t ArraySingleString = 17;

} // namespace kami::nrbf::RecordType

namespace kami::nrbf {

// Bytes of a fixed-size primitive; Char (UTF-8) and Decimal (text) have no fixed size.
inline constexpr std::size_t PrimitiveWidth(PrimitiveType t) {
    switch (t) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte:
        return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16:
        return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single:
        return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime:
        return 8;
    default:
        return 0;
    }
}

} // namespace kami::nrbf
