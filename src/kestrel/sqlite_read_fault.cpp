// Only the test builds compile this file (see sqlite_read_fault.h).

#include "kestrel/sqlite_read_fault.h"

#include <atomic>
#include <cstring>
#include <string>

#include <sqlite3.h>

namespace kes {

namespace {

std::atomic<bool> g_failing{false};
std::string g_watched_name;
sqlite3_vfs* g_real_vfs = nullptr;
sqlite3_vfs g_fault_vfs;
sqlite3_io_methods g_fault_methods;

// The real file lies right behind this header, in the same allocation.
struct FaultFile {
  sqlite3_file base;
  bool watched;
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<FaultFile*>(file) + 1); }

bool Failing(sqlite3_file* file) { return g_failing && reinterpret_cast<FaultFile*>(file)->watched; }

int Close(sqlite3_file* file) { return Real(file)->pMethods->xClose(Real(file)); }

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  if (Failing(file)) return SQLITE_IOERR_READ;
  return Real(file)->pMethods->xRead(Real(file), buffer, amount, offset);
}

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  return Real(file)->pMethods->xWrite(Real(file), buffer, amount, offset);
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  return Real(file)->pMethods->xTruncate(Real(file), size);
}

int Sync(sqlite3_file* file, int flags) { return Real(file)->pMethods->xSync(Real(file), flags); }

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  if (Failing(file)) return SQLITE_IOERR_FSTAT;
  return Real(file)->pMethods->xFileSize(Real(file), size);
}

int Lock(sqlite3_file* file, int level) { return Real(file)->pMethods->xLock(Real(file), level); }

int Unlock(sqlite3_file* file, int level) {
  return Real(file)->pMethods->xUnlock(Real(file), level);
}

int CheckReservedLock(sqlite3_file* file, int* out) {
  return Real(file)->pMethods->xCheckReservedLock(Real(file), out);
}

int FileControl(sqlite3_file* file, int op, void* arg) {
  return Real(file)->pMethods->xFileControl(Real(file), op, arg);
}

int SectorSize(sqlite3_file* file) { return Real(file)->pMethods->xSectorSize(Real(file)); }

int DeviceCharacteristics(sqlite3_file* file) {
  return Real(file)->pMethods->xDeviceCharacteristics(Real(file));
}

int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  return Real(file)->pMethods->xShmMap(Real(file), region, size, extend, out);
}

// A read in WAL mode starts with a lock of the shared index, also when every
// page it needs is in the cache.
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
  if (Failing(file) && (flags & SQLITE_SHM_LOCK) != 0) return SQLITE_IOERR_SHMLOCK;
  return Real(file)->pMethods->xShmLock(Real(file), offset, n, flags);
}

void ShmBarrier(sqlite3_file* file) { Real(file)->pMethods->xShmBarrier(Real(file)); }

int ShmUnmap(sqlite3_file* file, int remove) {
  return Real(file)->pMethods->xShmUnmap(Real(file), remove);
}

int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  if (Failing(file)) return SQLITE_IOERR_MMAP;
  return Real(file)->pMethods->xFetch(Real(file), offset, amount, out);
}

int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
  return Real(file)->pMethods->xUnfetch(Real(file), offset, page);
}

bool EndsWith(const char* text, const std::string& suffix) {
  const size_t length = std::strlen(text);
  return length >= suffix.size() &&
         std::strcmp(text + length - suffix.size(), suffix.c_str()) == 0;
}

int Open(sqlite3_vfs* /*vfs*/, const char* name, sqlite3_file* file, int flags, int* out_flags) {
  FaultFile* fault = reinterpret_cast<FaultFile*>(file);
  fault->base.pMethods = nullptr;
  const int rc = g_real_vfs->xOpen(g_real_vfs, name, Real(file), flags, out_flags);
  if (Real(file)->pMethods == nullptr) return rc;
  fault->watched = name != nullptr && (flags & SQLITE_OPEN_MAIN_DB) != 0 &&
                   EndsWith(name, g_watched_name);
  g_fault_methods.iVersion = Real(file)->pMethods->iVersion < 3 ? Real(file)->pMethods->iVersion : 3;
  fault->base.pMethods = &g_fault_methods;
  return rc;
}

}  // namespace

void InstallSqliteReadFault(const char* file_name) {
  if (g_real_vfs != nullptr) return;
  g_real_vfs = sqlite3_vfs_find(nullptr);
  g_watched_name = file_name;
  g_fault_vfs = *g_real_vfs;
  g_fault_vfs.zName = "kestrel-read-fault";
  g_fault_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_real_vfs->szOsFile;
  g_fault_vfs.pNext = nullptr;
  g_fault_vfs.xOpen = Open;
  g_fault_methods = sqlite3_io_methods{3,        Close,        Read,        Write,
                                       Truncate, Sync,         FileSize,    Lock,
                                       Unlock,   CheckReservedLock, FileControl, SectorSize,
                                       DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier,
                                       ShmUnmap, Fetch,        Unfetch};
  sqlite3_vfs_register(&g_fault_vfs, 1);
}

void SetSqliteReadFault(bool failing) { g_failing = failing; }

}  // namespace kes
