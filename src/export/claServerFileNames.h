#pragma once

#include <QLatin1StringView>

// The names under which a publish leaves files of its own in the site's folder on the server.
// Servers already hold files under these names from earlier runs, and the probe's address is
// what the server check asks for, so they are part of the site's contract with the server: the
// build, both transports, the repair, the windows and the command line all name them from here.
// The data folder's probe template keeps its own spelling (it is a file, not code).
//
// Header-only and constexpr: namespace-scope constants of other files may be made from these
// without depending on another library's start-up order.
namespace claServerFileNames {

// The publish manifest in the site's folder on the server; also its local copy in the output.
inline constexpr QLatin1StringView kManifest{"solvanto_info.txt"};
// The local twin that says "updating"; it is uploaded first, under kManifest, and replaced by
// the final manifest at the end of a run that stored everything.
inline constexpr QLatin1StringView kUpdatingManifest{"solvanto_info_updating.txt"};
// Where a run writes a manifest before it renames it over kManifest, so that kManifest is never
// a part of a file. A copy left there (a run cut off) is read only when kManifest is missing or cut
// in its heading; the next run's own manifest takes its place. No build writes a file of this name.
inline constexpr QLatin1StringView kManifestAside{"solvanto_info_writing.txt"};
// The server probe: the PHP script the server check requests from the site's address.
inline constexpr QLatin1StringView kServerCheck{"solvantoServerCheck.php"};
// The probe's local copy is named kServerCheckStem + the run's test id + kServerCheckSuffix.
inline constexpr QLatin1StringView kServerCheckStem{"solvantoServerCheck"};
inline constexpr QLatin1StringView kServerCheckSuffix{".php"};

}  // namespace claServerFileNames
