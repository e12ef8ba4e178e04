#pragma once

// What a site build is for. The kind decides what the run writes beyond the pages: a preview
// shows pages that are not published yet and writes no site files of its own (statistics,
// robots.txt, sitemap.xml, manifest); a publish puts address tokens where the site's address
// belongs, for the upload to replace; an export and the code view's one-page run write the site
// as it is to be served.
enum class BuildKind {
  Preview,
  Export,
  Publish,
  CodeView,
};
