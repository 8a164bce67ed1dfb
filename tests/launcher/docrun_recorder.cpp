// The application a Windows test associates with its documents: writes the name it was started
// by and its arguments, a line each, to the file DOCRUN_RECORDED names, and exits with 7.

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    const char *path = std::getenv("DOCRUN_RECORDED");
    if (!path)
        return 2;
    std::FILE *file = std::fopen(path, "wb");
    if (!file)
        return 3;
    for (int i = 0; i < argc; ++i)
        std::fprintf(file, "%s\n", argv[i]);
    std::fclose(file);
    return 7;
}
