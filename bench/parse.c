#include <stdio.h>
#include <stdlib.h>
#include <yaml.h>
/* Reads the file whole and pulls every event: the floor of a reader. */
int main(int argc, char **argv) {
  FILE *f = fopen(argv[1], "rb");
  if (!f) return 1;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fseek(f, 0, SEEK_SET);
  unsigned char *buf = malloc(n + 1);
  if (fread(buf, 1, n, f) != (size_t)n) return 1;
  yaml_parser_t p;
  yaml_event_t e;
  yaml_parser_initialize(&p);
  yaml_parser_set_input_string(&p, buf, n);
  for (;;) {
    if (!yaml_parser_parse(&p, &e)) return 1;
    int end = e.type == YAML_STREAM_END_EVENT;
    yaml_event_delete(&e);
    if (end) break;
  }
  return 0;
}
