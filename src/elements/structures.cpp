// Application structures, escapes, application data and messages.
#include "elements/element_common.h"
#include "encoding/sdr.h"

using namespace mfw;

namespace {

// Types 6 and 8 pass, while 0, 7 and 23 do not.
bool HasOwnDataType(int32_t data_type) { return data_type >= 1 && data_type <= 22 && data_type != 7; }

}  // namespace

extern "C" MFW_API int MFW_CALL MFW_BeginStructure(BeginStructureRecord *structure) {
    FileRecord *file = ActiveRecordFor(structure);
    if (!file) return 1;
    // Strings and inheritance value are all checked before WriteElement, so a bad value in the
    // last parameter cannot stop the element halfway.
    if (CheckString(structure->identifier) || CheckString(structure->type)) return 1;
    if (enums::CheckEnum(enums::kInheritance, structure->inheritance)) return 1;
    return WriteElement(*file, MFW_EL_BEGAPS, [&](auto &ctx) {
        if (WriteString(ctx, structure->identifier)) return 1;
        if (WriteString(ctx, structure->type)) return 1;
        return WriteEnum(ctx, enums::kInheritance, structure->inheritance);
    });
}

extern "C" MFW_API int MFW_CALL MFW_StructureAttribute(StructureAttributeRecord *attribute) {
    FileRecord *file = ActiveRecordFor(attribute);
    if (!file) return 1;
    if (CheckString(attribute->attribute_type) || CheckCount(attribute->member_count)) return 1;
    const int32_t count = attribute->member_count;
    if (count > 0 && CheckRecord(attribute->members)) return 1;
    // Only the first member is held to a data type of its own; later ones
    // may be type 7 written by the caller's category.
    if (count > 0 && !HasOwnDataType(attribute->members[0].data_type)) return Fail(MFW_ERR_SDR_TYPE);
    int64_t members_bytes = 0;
    if (PrepareSdrRecord(*file, attribute->members, count, members_bytes)) return 1;
    return WriteElement(*file, MFW_EL_APSATTR, [&](auto &ctx) {
        if (WriteString(ctx, attribute->attribute_type)) return 1;
        return WriteSdrRecord(ctx, attribute->members, count, members_bytes);
    });
}

// One export serves the elements made of an integer identifier followed by a data string; the
// caller's element number tells them apart.
extern "C" MFW_API int MFW_CALL MFW_EscAppl(int element, EscApplRecord *record) {
    FileRecord *file = ActiveRecordForElement(element, record);
    if (!file || CheckString(record->data)) return 1;
    return WriteElement(*file, element, [&](auto &ctx) {
        if (WriteInt(ctx, kIntegerKind, record->identifier)) return 1;
        return WriteString(ctx, record->data);
    });
}

extern "C" MFW_API int MFW_CALL MFW_Message(MessageRecord *message) {
    FileRecord *file = ActiveRecordFor(message);
    if (!file || CheckString(message->text)) return 1;
    // Only 0 and 1 are accepted, the two entries of kAction. The action is written ahead of the
    // text.
    if (enums::CheckEnum(enums::kAction, message->action)) return 1;
    return WriteElement(*file, MFW_EL_MESSAGE, [&](auto &ctx) {
        if (WriteEnum(ctx, enums::kAction, message->action)) return 1;
        return WriteString(ctx, message->text);
    });
}
