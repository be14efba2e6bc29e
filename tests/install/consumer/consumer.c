/* The same in C: prints the writer's class identifier in its registry form, through the
 * header's C declarations; this file defines the identifiers (INITGUID). */
#define INITGUID
#include <windows.h>
#include <stdio.h>

#include <WavWriterInterfaces.h>

int main(void)
{
    OLECHAR text[39] = {0};
    const OLECHAR *c;
    if (StringFromGUID2(&CLSID_ZelvoWavWriter, text, 39) != 39)
        return 1;
    for (c = text; *c; ++c)
        putchar((char)*c);
    putchar('\n');
    return 0;
}
