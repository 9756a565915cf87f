// Application structures, structure attributes, escapes, application data
// and messages in both encodings: parameter order, binary lengths, refused
// arguments, and records in long elements.
#include <string>
#include <vector>

#include "frame/frame.h"
#include "check/checker.h"
#include "support/support.h"

using namespace cgmtest;

namespace {

// Calls the exports with small records and compares what reaches the output. Two tables drive the
// short cases: one pairs a call with its binary and clear-text result, the other pairs a call with
// the error code it must leave. The later tests capture a run as one string and check long
// records, partition headers and the staging flag by hand. Calls answer 0 on success and 1 on
// refusal, and the reason is read separately through MFW_GetLastError.
int kFiveSeven[] = {5, 7};
int kOne[] = {1};

class StructureTest : public MetafileTest {};

const WrittenCase kWritten[] = {
    {"escape", [] { EscApplRecord r = {5, S("AB")}; return MFW_EscAppl(MFW_EL_ESCAPE, &r); },
     "60 25 00 05 02 41 42 00", "ESCAPE 5 \"AB\";\n"},
    {"application data", [] { EscApplRecord r = {5, S("AB")}; return MFW_EscAppl(MFW_EL_APPLDATA, &r); },
     "70 45 00 05 02 41 42 00", "APPLDATA 5 \"AB\";\n"},
    {"message", [] { MessageRecord r = {1, S("Hi")}; return MFW_Message(&r); },
     "70 25 00 01 02 48 69 00", "MESSAGE ACTION \"Hi\";\n"},
    {"empty message, no action", [] { MessageRecord r = {0, S("")}; return MFW_Message(&r); },
     "70 23 00 00 00 00", "MESSAGE NOACTION \"\";\n"},
    {"begin structure", [] { BeginStructureRecord r = {S("A"), S("B"), 0}; return MFW_BeginStructure(&r); },
     "02 A6 01 41 01 42 00 00", "BEGAPS \"A\" \"B\" STLIST;\n"},
    {"begin structure, picture", [] { BeginStructureRecord r = {S("A"), S("B"), 1}; return MFW_BeginStructure(&r); },
     "02 A6 01 41 01 42 00 01", "BEGAPS \"A\" \"B\" APS;\n"},
    {"attribute",
     [] {
         SdrMember m[] = {{6, 2, 0, kFiveSeven}};
         StructureAttributeRecord r = {S("X"), 1, m};
         return MFW_StructureAttribute(&r);
     },
     "90 2B 01 58 08 00 06 00 02 00 05 00 07 00", "APSATTR \"X\" \" 6 2 5 7\";\n"},
    {"attribute without members",
     [] {
         StructureAttributeRecord r = {S("X"), 0, nullptr};
         return MFW_StructureAttribute(&r);
     },
     "90 23 01 58 00 00", "APSATTR \"X\" \"\";\n"},
    {"attribute of three members, the last by its caller's category",
     [] {
         SdrMember m[] = {{6, 1, 0, kOne}, {9, 2, 0, kFiveSeven}, {7, 1, MFW_SDR_SIGNED, kOne}};
         StructureAttributeRecord r = {S("X"), 3, m};
         return MFW_StructureAttribute(&r);
     },
     "90 37 01 58 14 00 06 00 01 00 01 00 09 00 02 00 05 00 07 00 07 00 01 00 01 00",
     "APSATTR \"X\" \" 6 1 1 9 2 5 7 7 1 1\";\n"},
};

TEST_F(StructureTest, EachExportInBothEncodings) {
    WritesMalformed("records written into elements whose parameters hold none, or members of the reserved data type 7");
    ExpectWritten(kWritten);
}

// The last column is the code the call must leave. Values outside a list or table give
// MFW_ERR_RANGE, while null records, negative lengths and missing text give MFW_ERR_COUNT.
const RefusedCase kRefused[] = {
    {"message action 2", [] { MessageRecord r = {2, S("Hi")}; return MFW_Message(&r); }, MFW_ERR_RANGE},
    {"message action -1", [] { MessageRecord r = {-1, S("Hi")}; return MFW_Message(&r); }, MFW_ERR_RANGE},
    {"null message", [] { return MFW_Message(nullptr); }, MFW_ERR_COUNT},
    {"message of negative length", [] { MessageRecord r = {1, {-1, "x"}}; return MFW_Message(&r); }, MFW_ERR_COUNT},
    {"inheritance 2", [] { BeginStructureRecord r = {S("A"), S("B"), 2}; return MFW_BeginStructure(&r); },
     MFW_ERR_RANGE},
    {"structure type without text",
     [] { BeginStructureRecord r = {S("A"), {3, nullptr}, 0}; return MFW_BeginStructure(&r); }, MFW_ERR_COUNT},
    {"escape of element 189", [] { EscApplRecord r = {5, S("AB")}; return MFW_EscAppl(189, &r); }, MFW_ERR_RANGE},
    {"escape of element -1", [] { EscApplRecord r = {5, S("AB")}; return MFW_EscAppl(-1, &r); }, MFW_ERR_RANGE},
    {"escape of an element set", [] { EscApplRecord r = {5, S("AB")}; return MFW_EscAppl(MFW_EL_DRAWINGSET, &r); },
     MFW_ERR_RANGE},
    {"null escape", [] { return MFW_EscAppl(MFW_EL_ESCAPE, nullptr); }, MFW_ERR_COUNT},
    {"first member of type 7",
     [] {
         // Giving a category does not help the first member: types 7, 0 and 23 are refused even
         // with MFW_SDR_SIGNED.
         SdrMember m[] = {{7, 1, MFW_SDR_SIGNED, kOne}};
         StructureAttributeRecord r = {S("X"), 1, m};
         return MFW_StructureAttribute(&r);
     },
     MFW_ERR_SDR_TYPE},
    {"first member of type 0",
     [] {
         SdrMember m[] = {{0, 1, MFW_SDR_SIGNED, kOne}};
         StructureAttributeRecord r = {S("X"), 1, m};
         return MFW_StructureAttribute(&r);
     },
     MFW_ERR_SDR_TYPE},
    {"first member of type 23",
     [] {
         SdrMember m[] = {{23, 1, MFW_SDR_SIGNED, kOne}};
         StructureAttributeRecord r = {S("X"), 1, m};
         return MFW_StructureAttribute(&r);
     },
     MFW_ERR_SDR_TYPE},
    {"member count -1", [] { StructureAttributeRecord r = {S("X"), -1, nullptr}; return MFW_StructureAttribute(&r); },
     MFW_ERR_COUNT},
    {"members missing", [] { StructureAttributeRecord r = {S("X"), 2, nullptr}; return MFW_StructureAttribute(&r); },
     MFW_ERR_COUNT},
    {"second member of negative count",
     [] {
         // The first member is valid on purpose. As a refused call must write nothing, a bad later
         // member has to be found before any of the element reaches the output.
         SdrMember m[] = {{6, 1, 0, kOne}, {6, -3, 0, kOne}};
         StructureAttributeRecord r = {S("X"), 2, m};
         return MFW_StructureAttribute(&r);
     },
     MFW_ERR_COUNT},
    {"null attribute", [] { return MFW_StructureAttribute(nullptr); }, MFW_ERR_COUNT},
};

TEST_F(StructureTest, RefusedCallsWriteNothing) { ExpectRefused(kRefused); }

TEST_F(StructureTest, AttributeRecordOf32705BytesIsRefusedIn32704Accepted) {
    for (int members_bytes : {32704, 32705}) {
        // Type and count take 4 bytes and each value of type 18 takes one, so 32700 values fill a
        // record of 32704 bytes and one more value passes the limit.
        std::vector<int> values(members_bytes - 4, 0x2A);
        SdrMember m[] = {{18, static_cast<int>(values.size()), 0, values.data()}};
        StructureAttributeRecord r = {S(""), 1, m};
        std::string out = Run(MFW_ENCODING_BINARY, [&] {
            EXPECT_EQ(MFW_StructureAttribute(&r), members_bytes == 32704 ? 0 : 1);
            if (members_bytes > 32704) {
                EXPECT_EQ(MFW_GetLastError(), MFW_ERR_LAYOUT);
            }
        });
        if (members_bytes > 32704) {
            EXPECT_EQ(out, "");
            continue;
        }
        // 1 (empty attribute type) + 3 + 32704 parameter bytes: one partition.
        EXPECT_EQ(Hex(out.substr(0, 12)), "90 3F 7F C4 00 FF 7F C0 00 12 7F BC");
        // FF announces a long string and 7F C0 its 32704 bytes; 7F BC is the count, 32700. The
        // parameter length 32708 is even, so no pad byte is added.
        EXPECT_EQ(out.size(), 4u + 32708u);
        EXPECT_EQ(out.substr(12), std::string(32700, '\x2A'));
    }
}

TEST_F(StructureTest, RecordCrossingAPartitionBoundaryKeepsItsBytesTogether) {
    // The attribute type fills most of the first partition, so the record's
    // 1000 bytes are cut by the header of the second one.
    std::string type(32000, 'T');
    // The type string takes 3 + 32000 bytes and the record 3 + 1000. The first partition therefore
    // ends after 698 bytes of the record, leaving 302.
    std::vector<int> values(996, 0x55);
    SdrMember m[] = {{18, 996, 0, values.data()}};
    StructureAttributeRecord r = {{static_cast<int>(type.size()), type.data()}, 1, m};
    std::string out = Run(MFW_ENCODING_BINARY, [&] { EXPECT_EQ(MFW_StructureAttribute(&r), 0); });
    CheckResult result = CheckBinary(out);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.elements.size(), 1u);
    EXPECT_EQ(result.elements[0].partitions, 2);
    std::string expected = Unhex("FF 7D 00") + type + Unhex("FF 03 E8 00 12 03 E4") + std::string(996, '\x55');
    // The parameters are compared with the partition headers removed, so a header counted as
    // record data would show here.
    EXPECT_EQ(result.elements[0].params, expected);
    // First header announces 32704 of the 33006 bytes, the second the rest.
    EXPECT_EQ(Hex(out.substr(0, 4)), "90 3F FF C0");
    // FF C0 is 32704 with the top bit set, which says that another partition follows; 01 2E is 302
    // with that bit clear.
    EXPECT_EQ(Hex(out.substr(4 + 32704, 2)), "01 2E");
}

TEST_F(StructureTest, LongStringsTakeWhatTheStringWriterWrites) {
    std::string data(40000, 'd');
    EscApplRecord r = {5, {static_cast<int>(data.size()), data.data()}};
    std::string out = Run(MFW_ENCODING_BINARY, [&] { EXPECT_EQ(MFW_EscAppl(MFW_EL_ESCAPE, &r), 0); });
    // The call succeeds but cuts the text and stores the new length in the caller's record, so
    // using the record again sends the shortened text.
    EXPECT_EQ(r.data.length, 32704);
    // 2 + 32707 = 32709 parameter bytes, odd, so a pad byte follows.
    EXPECT_EQ(Hex(out.substr(0, 9)), "60 3F 7F C5 00 05 FF 7F C0");
    EXPECT_EQ(out.size(), 4u + 32709u + 1u);
    EXPECT_TRUE(CheckBinary(out).ok);
}

TEST_F(StructureTest, AttributeIsRefusedWhileABinaryDefaultsReplacementIsCollected) {
    SdrMember m[] = {{6, 2, 0, kFiveSeven}};
    StructureAttributeRecord r = {S("X"), 1, m};
    MessageRecord msg = {1, S("Hi")};
    std::string out = Run(MFW_ENCODING_BINARY, [&] {
        ASSERT_EQ(MFW_BeginMFDefaults(), 0);
        ASSERT_EQ(MFW_Message(&msg), 0);
        // The refusal must leave the collection usable: ending it still writes the message, with
        // 11 88 announcing its 8 bytes, and the same attribute then succeeds.
        EXPECT_EQ(MFW_StructureAttribute(&r), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_STAGING_FULL);
        ASSERT_EQ(MFW_EndMFDefaults(), 0);
        EXPECT_EQ(MFW_StructureAttribute(&r), 0);
    });
    EXPECT_EQ(Hex(out), "11 88 70 25 00 01 02 48 69 00 90 2B 01 58 08 00 06 00 02 00 05 00 07 00");
}

TEST_F(StructureTest, ClearTextAttributeOverflowingStagingLeavesLaterElementsIntact) {
    std::vector<int> values(6000, -1000000);
    SdrMember m[] = {{6, 6000, 0, values.data()}};
    StructureAttributeRecord r = {S("X"), 1, m};
    MessageRecord msg = {1, S("Hi")};
    std::string out = Run(MFW_ENCODING_CLEARTEXT, [&] {
        EXPECT_EQ(MFW_StructureAttribute(&r), 1);
        EXPECT_EQ(MFW_GetLastError(), MFW_ERR_STAGING_FULL);
        EXPECT_EQ(file().staging, 0);
        EXPECT_EQ(MFW_Message(&msg), 0);
    });
    // The record's staged text is measured before the element begins: the
    // refused element writes nothing, and the message is the whole output.
    EXPECT_EQ(out, "MESSAGE ACTION \"Hi\";\n");
}

}  // namespace
