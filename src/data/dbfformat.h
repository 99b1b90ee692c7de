#pragma once
// Offsets, sizes and magic bytes of the DBF, FPT and DBT layouts, and the lock regions our instances agree on.

#include <cstdint>

namespace data::fmt {

// Version byte (offset 0 of the DBF header).
constexpr std::uint8_t kDbase3 = 0x03;
constexpr std::uint8_t kDbase3Memo = 0x83; // memo in a .dbt file
constexpr std::uint8_t kFoxPro2Memo = 0xF5;
constexpr std::uint8_t kVisualFoxPro = 0x30;
constexpr std::uint8_t kVisualFoxProAutoInc = 0x31;
constexpr std::uint8_t kVisualFoxProVarchar = 0x32;

// DBF header: 32 bytes, then 32-byte field descriptors ended by kHeaderTerminator.
constexpr int kHeaderSize = 32;
constexpr int kOffVersion = 0;
constexpr int kOffUpdateDate = 1;    // YY (years since 1900), MM, DD
constexpr int kOffRecordCount = 4;   // uint32 little-endian
constexpr int kOffHeaderLength = 8;  // uint16 little-endian
constexpr int kOffRecordLength = 10; // uint16 little-endian
constexpr int kOffTableFlags = 28;
constexpr int kOffCodePage = 29;
constexpr std::uint8_t kTableFlagStructuralIndex = 0x01; // the same-named index opens with the table
constexpr std::uint8_t kTableFlagMemo = 0x02;
constexpr std::uint8_t kCodePageWindows1250 = 0xC8;

constexpr int kDescriptorSize = 32;
constexpr int kDescName = 0; // 11 bytes, NUL padded
constexpr int kDescNameLength = 11;
constexpr int kDescType = 11;
constexpr int kDescDisplacement = 12; // uint32 little-endian, offset in the record (FoxPro)
constexpr int kDescWidth = 16;
constexpr int kDescDecimals = 17;
constexpr int kDescFlags = 18;
constexpr std::uint8_t kFieldFlagSystem = 0x01; // hidden column such as _NullFlags
constexpr std::uint8_t kFieldFlagNullable = 0x02;
constexpr std::uint8_t kHeaderTerminator = 0x0D;
constexpr std::uint8_t kEndOfFile = 0x1A;
constexpr int kMaxFieldNameLength = 10;

// Record: one flag byte, then the fields.
constexpr char kRecordActive = ' ';
constexpr char kRecordDeleted = '*';

// Widths the driver gives fields whose width the type fixes.
constexpr int kDateWidth = 8;
constexpr int kLogicalWidth = 1;
constexpr int kMemoWidthAscii = 10; // FoxPro 2.x and dBASE: block number as right-aligned digits
constexpr int kMemoWidthBinary = 4; // Visual FoxPro: block number as uint32 little-endian

// FPT memo file: 512-byte header, then blocks; every number big-endian.
constexpr int kFptHeaderSize = 512;
constexpr int kFptOffNextFree = 0;
constexpr int kFptOffBlockSize = 6;    // uint16
constexpr int kFptBlockHeaderSize = 8; // type (uint32), length (uint32)
constexpr std::uint32_t kFptTypePicture = 0;
constexpr std::uint32_t kFptTypeText = 1;
constexpr int kFptDefaultBlockSize = 64;

// DBT memo file (dBASE III): 512-byte blocks, a memo ends at the first kEndOfFile.
constexpr int kDbtBlockSize = 512;

// Lock offsets: far beyond any data, so locking never blocks a reader of the bytes themselves.
constexpr std::int64_t kLockOpen = 0x7FFFFFFE;      // read lock = shared open, write lock = exclusive open
constexpr std::int64_t kLockHeader = 0x7FFFFFFD;    // held while appending (record count)
constexpr std::int64_t kLockRecordTop = 0x7FFFFFFC; // record n is locked at kLockRecordTop - n

} // namespace data::fmt
