// The program's version, as `--version` prints it and as the reply packets name their reader.
#pragma once

namespace vm {

inline constexpr const char* kProgramVersion = "0.91";
inline constexpr unsigned kProgramVersionMajor = 0;
inline constexpr unsigned kProgramVersionMinor = 91;
// The reader name the `.upl` header carries.
inline constexpr const char* kUplReaderName = "Velmorinth 0.91";
// The reader name of the record files written before 0.91, whose dates were stored as the local
// time plus five hours rather than as seconds since 1970 UTC.
inline constexpr const char* kOlderUplReaderName = "Velmorinth for Windows95 0.9 BETA";

}  // namespace vm
