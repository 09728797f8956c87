/* The expat reference for loading DyNetML: parses a file in 1 MiB blocks and
 * only counts its start tags, the least any XML reader must do.
 *
 *     count_start_tags FILE
 *
 * prints `seconds=S tags=N`; the file is read once before the clock starts,
 * so the timed pass finds it in the page cache. */

#include <expat.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kBlock = 1 << 20 };

static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  (void)name;
  (void)attributes;
  ++*(unsigned long long*)data;
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static int warm(const char* path, char* block) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return 0;
  while (fread(block, 1, kBlock, file) > 0) {
  }
  fclose(file);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: count_start_tags FILE\n");
    return 2;
  }
  char* block = malloc(kBlock);
  if (block == NULL || !warm(argv[1], block)) {
    fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  const double start = now();
  FILE* file = fopen(argv[1], "rb");
  XML_Parser parser = XML_ParserCreate(NULL);
  unsigned long long tags = 0;
  XML_SetUserData(parser, &tags);
  XML_SetStartElementHandler(parser, onStart);
  int ok = file != NULL;
  while (ok) {
    const size_t n = fread(block, 1, kBlock, file);
    ok = XML_Parse(parser, block, (int)n, n == 0) == XML_STATUS_OK;
    if (n == 0) break;
  }
  const double seconds = now() - start;
  if (!ok) fprintf(stderr, "not well-formed: %s\n", XML_ErrorString(XML_GetErrorCode(parser)));
  XML_ParserFree(parser);
  if (file != NULL) fclose(file);
  free(block);
  if (!ok) return 1;
  printf("seconds=%.6f tags=%llu\n", seconds, tags);
  return 0;
}
