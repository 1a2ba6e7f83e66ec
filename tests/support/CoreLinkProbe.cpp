// Links the whole core into a program, so that its link line can be checked
// for Qt libraries.
#include "records/CArchiveWriter.h"

int main() {
    CArchiveWriter writer;
    writer.WriteInt32(0);
    return writer.Bytes().size() == 4 ? 0 : 1;
}
