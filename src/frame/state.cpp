// Process-wide state, memory hooks and the lifecycle exports.
#include <cstdlib>

#include "frame/frame.h"

namespace mfw {

// Nothing is active at load: handle -1 goes with a null record, the same pair SetActive(-1)
// leaves. Creating a metafile fills a table slot, activating it caches the slot's pointer, and
// closing it empties the slot. While `initialized` is false, creating and activating fail with
// MFW_ERR_NOT_OPEN.
LibraryState g_state = {{}, -1, nullptr, 0, 0, nullptr, nullptr, 0, false};

void *AllocBlock(int32_t byte_count) {
    void *block = g_state.alloc_hook ? g_state.alloc_hook(byte_count)
                                     : std::malloc(static_cast<size_t>(byte_count));
    if (!block) Fail(MFW_ERR_NO_MEMORY);
    return block;
}

// The hook in force now gets the block, so the hooks may change only once every block handed out
// under them is back. Null stops here and never reaches a hook.
void FreeBlock(void *block) {
    if (!block) return;
    if (g_state.release_hook)
        g_state.release_hook(block);
    else
        std::free(block);
}

namespace {

void ResetFileDefaults(FileRecord &file, int32_t encoding) {
    file.encoding = encoding;
    file.vdc_type = 0;
    file.colour_selection_mode = 0;
    file.line_width_mode = 1;
    file.marker_size_mode = 1;
    file.edge_width_mode = 1;
    file.colour_precision = 0;
    file.colour_index_precision = 0;
    file.index_precision = 1;
    file.integer_precision = 1;
    file.vdc_integer_precision = 1;
    file.real_precision = 0;
    file.real_digits = 4;
    file.vdc_real_precision = 0;
    file.vdc_real_digits = 4;
    file.device_viewport_mode = 0;
    file.name_precision = 1;
    file.staging = 0;
}

// Fills the lowest free slot. The count is tested before the file is
// opened, so an eleventh open creates no file.
int OpenSlot(const char *file_name, FILE *stream, int32_t caller_owns_stream) {
    // The comma drops Fail's result 1, which would read as a valid handle, and returns -1 instead.
    if (g_state.open_count >= MFW_MAX_FILES) return Fail(MFW_ERR_NO_HANDLE), -1;
    int slot = 0;
    while (slot < MFW_MAX_FILES && g_state.handle_table[slot]) ++slot;
    if (slot == MFW_MAX_FILES) return Fail(MFW_ERR_NO_HANDLE), -1;

    if (!caller_owns_stream) {
        stream = std::fopen(file_name, "wb");
        if (!stream) return Fail(MFW_ERR_NO_STREAM), -1;
        // The library buffers whole blocks itself; an unbuffered stream makes
        // fwrite's count exactly what reached the file.
        std::setvbuf(stream, nullptr, _IONBF, 0);
    }
    auto *main_buffer = static_cast<uint8_t *>(AllocBlock(kBufferBlock));
    auto *staging_buffer = main_buffer ? static_cast<uint8_t *>(AllocBlock(kBufferBlock)) : nullptr;
    auto *file = staging_buffer ? static_cast<FileRecord *>(AllocBlock(sizeof(FileRecord))) : nullptr;
    // Each allocation is tried only if the one before it succeeded, so a null `file` covers all
    // three failures. FreeBlock skips whichever buffers are null, and a caller's stream is left
    // open.
    if (!file) {
        FreeBlock(main_buffer);
        FreeBlock(staging_buffer);
        if (!caller_owns_stream) std::fclose(stream);
        return Fail(MFW_ERR_NO_MEMORY), -1;
    }
    *file = FileRecord{};
    file->stream = stream;
    file->buffer_start = file->buffer_pos = main_buffer;
    // The end lies one byte short of the allocated block. WriteBytes goes to the slow path below
    // 16 free bytes, so with 32752 bytes held, 15 are left and the buffer is flushed first.
    file->buffer_end = main_buffer + kBufferUsed;
    file->staging_start = file->staging_pos = staging_buffer;
    file->staging_end = staging_buffer + kBufferUsed;
    file->caller_owns_stream = caller_owns_stream;
    g_state.handle_table[slot] = file;
    ++g_state.open_count;
    return slot;
}

int CreateFile(const char *file_name, FILE *stream, int32_t encoding, bool remote) {
    ClearError();
    if (!g_state.initialized) return Fail(MFW_ERR_NOT_OPEN), -1;
    if (encoding != kBinary && encoding != kClearText) return Fail(MFW_ERR_ENCODING), -1;
    // A remote metafile needs a stream and a local one a name. Both are tested before OpenSlot, so
    // a bad argument creates no file and takes no slot.
    if (remote ? !stream : !file_name) return Fail(MFW_ERR_NO_STREAM), -1;
    int handle = OpenSlot(file_name, stream, remote ? 1 : 0);
    if (handle < 0) return -1;
    ResetFileDefaults(*g_state.handle_table[handle], encoding);
    return handle;
}

// Steps 5 to 8 of the close: the slot is emptied whatever happens, and a lost
// final write is reported through the result. A metafile whose output ends
// inside an element still hands what it holds to the stream, and its close
// fails with 3019.
int CloseSequence(int handle) {
    FileRecord *file = g_state.handle_table[handle];
    const bool unfinished = EndsInsideAnElement(*file);
    bool lost = FlushBuffer(*file) != 0;
    FreeBlock(file->buffer_start);
    FreeBlock(file->staging_start);
    if (file->caller_owns_stream)
        lost |= std::fflush(file->stream) != 0;
    else
        lost |= std::fclose(file->stream) != 0;
    FreeBlock(file);
    g_state.handle_table[handle] = nullptr;
    --g_state.open_count;
    if (unfinished) return Fail(MFW_ERR_BROKEN);
    return lost ? Fail(MFW_ERR_WRITE) : 0;
}

// Results are ignored so that one failed write does not keep the remaining metafiles open.
void CloseAll() {
    for (int h = 0; h < MFW_MAX_FILES; ++h)
        if (g_state.handle_table[h]) CloseSequence(h);
}

}  // namespace
}  // namespace mfw

using namespace mfw;

extern "C" {

MFW_API int MFW_CALL MFW_Initialize(MFW_AllocHook alloc_hook, MFW_ReleaseHook release_hook) {
    // Open metafiles are closed first, their blocks going back through the
    // hooks they came from.
    if (g_state.initialized) CloseAll();
    for (auto &slot : g_state.handle_table) slot = nullptr;
    g_state.alloc_hook = alloc_hook;
    g_state.release_hook = release_hook;
    g_state.debug_level = 0;
    g_state.open_count = 0;
    // Until this line the cached pointer may still name a record that CloseAll has freed.
    SetActive(-1);
    g_state.initialized = true;
    ClearError();
    return 0;
}

MFW_API int MFW_CALL MFW_Terminate(void) {
    ClearError();
    if (g_state.initialized) CloseAll();
    g_state.debug_level = 0;
    g_state.open_count = 0;
    // The hooks are dropped only after CloseAll, which returns its blocks through them.
    g_state.alloc_hook = nullptr;
    g_state.release_hook = nullptr;
    SetActive(-1);
    // Also wipes a write error left by CloseAll. A caller who must know about a lost final write
    // closes each metafile with MFW_CloseCgmFile.
    ClearError();
    return 0;
}

MFW_API int MFW_CALL MFW_CreateCgmFile(const char *file_name, int encoding) {
    return CreateFile(file_name, nullptr, encoding, false);
}

MFW_API int MFW_CALL MFW_CreateRemoteCgmFile(FILE *stream, int encoding) {
    return CreateFile(nullptr, stream, encoding, true);
}

MFW_API int MFW_CALL MFW_CloseCgmFile(int handle) {
    ClearError();
    if (handle < 0 || handle >= MFW_MAX_FILES) return Fail(MFW_ERR_BAD_HANDLE);
    // Deactivated before the record is freed, so that a later element call gets MFW_ERR_NOT_OPEN
    // and not a dangling pointer.
    if (handle == g_state.active_handle) SetActive(-1);
    if (!g_state.initialized || !g_state.handle_table[handle]) return Fail(MFW_ERR_NOT_OPEN);
    return CloseSequence(handle);
}

// On failure the metafile that was active stays active, because SetActive runs only after every
// test has passed.
MFW_API int MFW_CALL MFW_SetActiveHandle(int handle) {
    ClearError();
    if (handle < 0 || handle >= MFW_MAX_FILES) return Fail(MFW_ERR_BAD_HANDLE);
    const FileRecord *file = g_state.initialized ? g_state.handle_table[handle] : nullptr;
    if (!file || !file->stream || !file->buffer_start || !file->staging_start)
        return Fail(MFW_ERR_NOT_OPEN);
    SetActive(handle);
    return 0;
}

// Reading does not clear the code, so repeated calls agree. 3007 is returned as it is; anything
// outside 3000 to 3999 becomes -1.
MFW_API int MFW_CALL MFW_GetLastError(void) {
    int32_t code = g_state.last_error;
    return code >= 3000 && code < 4000 ? code : -1;
}

MFW_API int MFW_CALL MFW_GetVersion(void *version) {
    if (!version) return 1;
    // "MAJOR.MINOR" of the header's macros, in the four bytes the call promises.
    static_assert(CGMW_VERSION_MAJOR >= 0 && CGMW_VERSION_MAJOR <= 9 && CGMW_VERSION_MINOR >= 0 &&
                      CGMW_VERSION_MINOR <= 9,
                  "MFW_GetVersion's four bytes hold one digit each of MAJOR and MINOR");
    static const char kVersion[4] = {static_cast<char>('0' + CGMW_VERSION_MAJOR), '.',
                                     static_cast<char>('0' + CGMW_VERSION_MINOR), '\0'};
    std::memcpy(version, kVersion, sizeof kVersion);
    return 0;
}

MFW_API int MFW_CALL MFW_SetDebug(int level) {
    ClearError();
    if (level < 0 || level > 7) return Fail(MFW_ERR_DEBUG_LEVEL);
    g_state.debug_level = level;
    return 0;
}

}  // extern "C"
