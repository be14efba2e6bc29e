// Prints the writer's class identifier in its registry form: the header found, the platform
// it stands on linked.
#include <WavWriterInterfaces.h>

#include <cstdio>

int main()
{
    OLECHAR text[39] = {};
    if (StringFromGUID2(CLSID_ZelvoWavWriter, text, 39) != 39)
        return 1;
    for (const OLECHAR *c = text; *c; ++c)
        std::putchar(static_cast<char>(*c));
    std::putchar('\n');
    return 0;
}
