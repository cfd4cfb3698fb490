// Writes a file as a C source holding `unsigned char NAME[]` and `int size_NAME`.
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s INPUT NAME OUTPUT.c\n", argv[0]);
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    if (!in) {
        perror(argv[1]);
        return 1;
    }
    FILE* out = fopen(argv[3], "w");
    if (!out) {
        perror(argv[3]);
        fclose(in);
        return 1;
    }
    fprintf(out, "/* Generated from %s; do not edit. */\n", argv[1]);
    fprintf(out, "__attribute__((aligned(16))) unsigned char %s[] = {\n", argv[2]);
    int c;
    long n = 0;
    while ((c = fgetc(in)) != EOF) {
        fprintf(out, "%d,", c);
        if (++n % 24 == 0) fputc('\n', out);
    }
    if (n == 0) fprintf(out, "0");
    fprintf(out, "\n};\nint size_%s = %ld;\n", argv[2], n);
    fclose(in);
    return fclose(out) == 0 ? 0 : 1;
}
