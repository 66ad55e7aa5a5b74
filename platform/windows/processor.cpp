/*
 * Reports the processor's cores, affinity and parking, the size of physical memory, and the cycles
 * used by threads and the process. ProcessorCores and ParkedProcessorMask both ask the system for
 * a buffer size, fetch records of varying length and walk them with ForEachRecord. A query that
 * fails gives an empty list, an empty optional or 0, depending on the return type.
 */
#include "platform/processor.h"

#include <pthread.h>

#include <bit>
#include <cstddef>

#include "platform/dynamic_library.h"
#include "platform/windows/win32.h"

namespace platform {
namespace {

constexpr BYTE kMaskBits = 64;

// The start of SYSTEM_CPU_SET_INFORMATION, which MinGW does not declare.
struct CpuSetRecord {
  static constexpr DWORD kCpuSetType = 0;
  static constexpr BYTE kParked = 1;

  DWORD Size;
  DWORD Type;
  DWORD Id;
  WORD Group;
  BYTE LogicalProcessorIndex, CoreIndex, LastLevelCacheIndex, NumaNodeIndex, EfficiencyClass;
  // The system's records can be longer than this declaration, so step from one to the next by Size
  // and not by sizeof.
  BYTE Flags;
};

// Visits records that follow each other in `bytes`, each of the length that its member Size gives.
template <typename Record, typename Visitor>
void ForEachRecord(const std::vector<std::byte>& bytes, Visitor visit) {
  // Both record types hold Size within their first 8 bytes, so it can be read once that many are
  // left. Two records of 32 bytes are visited at offsets 0 and 32, and offset 64 ends the loop.
  constexpr size_t kHeaderSize = 8;
  for (size_t offset = 0; offset + kHeaderSize <= bytes.size();) {
    const auto& record = *reinterpret_cast<const Record*>(bytes.data() + offset);
    // A size of 0 would never advance, and one beyond the remaining bytes would lead the visitor
    // past the buffer.
    if (record.Size == 0 || record.Size > bytes.size() - offset) return;
    visit(record);
    offset += record.Size;
  }
}

uint64_t CycleTime(HANDLE thread) {
  ULONG64 cycles = 0;
  return QueryThreadCycleTime(thread, &cycles) ? cycles : 0;
}

}  // namespace

std::vector<ProcessorCore> ProcessorCores() {
  using Record = SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX;
  DWORD size = 0;
  // With no buffer this call fails but stores the size that is needed.
  GetLogicalProcessorInformationEx(RelationProcessorCore, nullptr, &size);
  std::vector<std::byte> bytes(size);
  if (size == 0 ||
      !GetLogicalProcessorInformationEx(RelationProcessorCore, reinterpret_cast<Record*>(bytes.data()), &size)) {
    return {};
  }
  bytes.resize(size);

  std::vector<ProcessorCore> cores;
  ForEachRecord<Record>(bytes, [&](const Record& record) {
    // The efficiency class is the byte after the flags, which not every set of headers has a name for.
    ProcessorCore core{.efficiencyClass = reinterpret_cast<const BYTE*>(&record.Processor)[1]};
    const GROUP_AFFINITY* groups = record.Processor.GroupMask;
    // A core has one bit set for each of its logical processors, so a mask of 0b11 adds 2. The
    // masks of all its groups are summed.
    for (WORD i = 0; i < record.Processor.GroupCount; ++i) core.logicalProcessors += std::popcount(groups[i].Mask);
    cores.push_back(core);
  });
  return cores;
}

uint64_t ProcessAffinityMask() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  return GetProcessAffinityMask(GetCurrentProcess(), &process, &system) ? process : 0;
}

// An empty optional means that the system couldn't be asked, while 0 means that no processor in
// the mask's range is parked.
std::optional<uint64_t> ParkedProcessorMask() {
  const auto kernel = DynamicLibrary::Open("kernel32.dll");
  // Looked up at run time, so the program still starts on a Windows without this function.
  // `kernel` has to stay in scope for as long as `query` is called.
  const auto query =
      kernel ? kernel->Find<BOOL(WINAPI*)(void*, ULONG, ULONG*, HANDLE, ULONG)>("GetSystemCpuSetInformation") : nullptr;
  ULONG size = 0;
  if (query) query(nullptr, 0, &size, GetCurrentProcess(), 0);
  std::vector<std::byte> bytes(size);
  if (size == 0 || !query(bytes.data(), size, &size, GetCurrentProcess(), 0)) return std::nullopt;
  bytes.resize(size);

  uint64_t mask = 0;
  ForEachRecord<CpuSetRecord>(bytes, [&](const CpuSetRecord& set) {
    // The mask has room for the 64 processors of group 0 only; a larger index would make the shift
    // undefined. A parked processor 5 sets the bit with the value 32.
    if (set.Type == CpuSetRecord::kCpuSetType && set.Group == 0 && set.LogicalProcessorIndex < kMaskBits &&
        (set.Flags & CpuSetRecord::kParked)) {
      mask |= uint64_t{1} << set.LogicalProcessorIndex;
    }
  });
  return mask;
}

uint64_t PhysicalMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

uint64_t ProcessCycleTime() {
  ULONG64 cycles = 0;
  return QueryProcessCycleTime(GetCurrentProcess(), &cycles) ? cycles : 0;
}

// GetCurrentThread returns a pseudo handle, which needs no closing.
uint64_t ThreadCycleTime() { return CycleTime(GetCurrentThread()); }

// MinGW's std::thread stands on its POSIX threads library.
uint64_t ThreadCycleTime(std::thread& thread) { return CycleTime(pthread_gethandle(thread.native_handle())); }

}  // namespace platform
