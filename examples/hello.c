/* hello.c: the smallest whole metafile, one 16:9 picture with one line of
 * text. Build: cc hello.c $(pkg-config --cflags --libs cgmwriter) -o hello */
#include "cgmwriter.h"

int main(int argc, char **argv) {
    CgmString name = { 5, "hello" };
    VdcPoint extent[2] = { { {0}, {0} }, { {1600}, {900} } };
    ColourValue white = { 1, 255, 255, 255 }, blue = { 1, 0, 60, 160 };
    VdcValue height = { 120 };
    TextAlignRecord centre = { 2, 1, 0.0, 0.0 }; /* centre, top */
    TextRecord text = { { {800}, {510} }, 1, { 15, "Hello, metafile" } };
    int h, failed = 0;
    MFW_Initialize(NULL, NULL);
    h = MFW_CreateCgmFile(argc > 1 ? argv[1] : "hello.cgm", MFW_ENCODING_BINARY);
    if (h < 0 || MFW_SetActiveHandle(h) != 0) return 1;
    failed |= MFW_String(MFW_EL_BEGMF, &name);  /* each call: 0 or 1 */
    failed |= MFW_String(MFW_EL_BEGPIC, &name);
    failed |= MFW_Mode(MFW_EL_COLRMODE, 1);     /* colours as red, green, blue */
    failed |= MFW_Rect(MFW_EL_VDCEXT, extent);
    failed |= MFW_Color(MFW_EL_BACKCOLR, &white);
    failed |= MFW_Term(MFW_EL_BEGPICBODY);
    failed |= MFW_Color(MFW_EL_TEXTCOLR, &blue);
    failed |= MFW_CharHeight(&height);
    failed |= MFW_TextAlign(&centre);
    failed |= MFW_Text(&text);
    failed |= MFW_Term(MFW_EL_ENDPIC);
    failed |= MFW_Term(MFW_EL_ENDMF);
    failed |= MFW_CloseCgmFile(h);               /* also reports a failed write */
    MFW_Terminate();
    return failed;
}
