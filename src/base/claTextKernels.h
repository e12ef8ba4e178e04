#pragma once

#include <QtGlobal>
#include <atomic>

// The loops over UTF-16 text that a build spends its time in: narrowing characters below U+0080
// to their bytes, finding and making CR LF line ends, and finding the characters that HTML text
// must write in another form. Each kernel exists once per path: a plain scalar one, which is the
// reference every other must equal byte for byte, one of SSE2 and one of AVX2 (the SSE2 one for
// the kernels that have no wider form). The path is chosen once, at load, from what the processor
// has; SOLVANTO_TEXT_KERNEL=scalar|sse2|avx2 in the environment asks for one (never for more than
// the processor has), so that a whole run can be checked on a path.
//
// Callers fetch Active() once per piece of work and call through its table. The characters are
// read only within the bounds a kernel names; where a kernel stores whole blocks it says how much
// room past what it makes it needs. No kernel allocates or keeps state: every one may run on any
// thread.
class claTextKernels {
 public:
  enum class Path { Scalar, Sse2, Avx2 };

  struct Table {
    Path path;
    // How many of s[0, n) from the first on lie below U+0080; those are copied to out[0, count) as
    // their bytes, which are their UTF-8 and Latin-1 too. Nothing else of `out` is written.
    qsizetype (*AsciiPrefix)(const char16_t* s, qsizetype n, char* out);
    // The place of the first CR or LF in s[from, n), or n.
    qsizetype (*NextLineEnd)(const char16_t* s, qsizetype from, qsizetype n);
    // Copies s[from, i) to out[from, i), where i is what NextLineEnd answers, and answers i. The
    // copy may go on past i, but never past out[n - 1].
    qsizetype (*CopyUntilLineEnd)(const char16_t* s, qsizetype from, qsizetype n, char16_t* out);
    // Writes the bytes of s[from, stop) at `out` as far as every character lies below U+0080 and,
    // with `crlf`, is no CR; with `crlf` every LF becomes CR LF. Answers where it stopped, which is
    // at such a character or at `stop`, and moves `out` past the bytes made. Up to sixteen bytes
    // past those made may be written: the room must hold two bytes a character and sixteen more.
    qsizetype (*EncodeAscii)(const char16_t* s, qsizetype from, qsizetype stop, char*& out, bool crlf);
    // The bytes of all of s[0, n) at `out` when it lies below U+0080 and holds no CR (and, without
    // `lineEnds`, no LF), every LF as CR LF: answers how many were made, else -1. With `lineEnds`,
    // out[0, 2n + 16) may be written either way; without, out[0, n + 8).
    qsizetype (*NarrowPlain)(const char16_t* s, qsizetype n, char* out, bool lineEnds);
    // As NarrowPlain with line ends, every LF as CR LF TAB (the lines of an indented block). Up to
    // sixteen bytes past those made (n, and two more for each LF) may be written.
    qsizetype (*NarrowIndented)(const char16_t* s, qsizetype n, char* out);
    // The number of LFs in s[0, n).
    qsizetype (*CountLineFeeds)(const char16_t* s, qsizetype n);
    // The run of HTML text from s[from] on whose characters stand for themselves, copied to `out`
    // (the place of s[from]); answers where it ends, at the first character that does not or at n.
    // Those that do not: the controls below U+0020, & < > ", a blank after a blank of s[0, n), and
    // the halves of surrogate pairs (HtmlPlainRun) or every character from U+0080 on, whose UTF-8
    // takes more than its low byte (HtmlPlainRunUtf8). Up to sixteen characters past s[n - 1] are
    // read, and out[0, n - from + 16) may be written.
    qsizetype (*HtmlPlainRun)(const char16_t* s, qsizetype from, qsizetype n, char16_t* out);
    qsizetype (*HtmlPlainRunUtf8)(const char16_t* s, qsizetype from, qsizetype n, char* out);
  };

  static const Table& Active() { return *sActive.load(std::memory_order_relaxed); }
  static Path ActivePath() { return Active().path; }
  // The kernels of a path, whether or not it is the active one; only an available path's may run.
  static const Table& Of(Path path);
  static bool Available(Path path);
  // The path the processor allows at best.
  static Path Best();
  // The path SOLVANTO_TEXT_KERNEL names, else (unset, or a name of no path) the best: the one made
  // active when the library is loaded.
  static Path PathFromEnvironment();
  // Makes `path` the active one, or the best available below it. For tests and tools: kernels
  // running on other threads meanwhile finish on the table they fetched.
  static void ForcePath(Path path);
  static const char* Name(Path path);

 private:
  static std::atomic<const Table*> sActive;
};
