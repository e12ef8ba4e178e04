<?php
// The texts the site's scripts show visitors, in the site's language. The build writes
// language.php beside this file from the program's language table (the keys that begin with
// "SiteScript", without that beginning) in the language the site's pages are in, with the
// English behind any text the language lacks; a script asks sv_text('Key') and sv_lang() for its
// page's lang attribute. Texts are UTF-8 and come unescaped: the caller escapes them for where
// they go.
if (isset($_SERVER['SCRIPT_FILENAME']) && realpath((string)$_SERVER['SCRIPT_FILENAME']) === __FILE__) {
  http_response_code(404);
  exit;
}

function sv_language_table() {
  static $table = null;
  if ($table === null) {
    $own = is_file(__DIR__ . '/language.php') ? @include __DIR__ . '/language.php' : null;
    $table = array('lang' => 'en', 'texts' => array());
    if (is_array($own)) {
      if (isset($own['lang']) && is_string($own['lang']) && preg_match('/^[A-Za-z]{2,8}(-[A-Za-z0-9]{1,8})*$/D', $own['lang'])) $table['lang'] = $own['lang'];
      if (isset($own['texts']) && is_array($own['texts'])) $table['texts'] = $own['texts'];
    }
  }
  return $table;
}
// The site's language code, as its pages' <html lang> carries it.
function sv_lang() {
  return sv_language_table()['lang'];
}
// The text of `key` with the arguments in place of its markers "<!%PLACEHOLDER#1%!>" and on, each
// first marker once, in order; an argument goes in as it is. A key the table lacks gives the key,
// so that a missing text shows what is missing instead of nothing.
function sv_text($key, ...$args) {
  $texts = sv_language_table()['texts'];
  $text = isset($texts[$key]) && is_string($texts[$key]) ? $texts[$key] : $key;
  foreach ($args as $n => $arg) {
    $marker = '<!%PLACEHOLDER#' . ($n + 1) . '%!>';
    $at = strpos($text, $marker);
    if ($at !== false) $text = substr_replace($text, (string)$arg, $at, strlen($marker));
  }
  return $text;
}
// When a window frees, $seconds from now, as a refusal tells it ("in 20 minutes"), rounded up.
function sv_when($seconds) {
  $seconds = max(1, (int)ceil($seconds));
  $minutes = (int)ceil($seconds / 60);
  if ($minutes === 1) return sv_text('InAMinute');
  if ($minutes < 120) return sv_text('InMinutes', $minutes);
  $hours = (int)ceil($seconds / 3600);
  if ($hours < 48) return sv_text('InHours', $hours);
  return sv_text('InDays', (int)ceil($seconds / 86400));
}
// A size of files as a visitor reads it ("6.3 MB"), in the site's way of writing numbers.
function sv_size($bytes) {
  $bytes = max(0, (int)$bytes);
  if ($bytes < 1048576) return sv_text('Kilobytes', (int)ceil($bytes / 1024));
  $mb = $bytes / 1048576;
  return sv_text('Megabytes', $mb >= 1000 ? (string)(int)round($mb) : str_replace('.', sv_text('DecimalPoint'), sprintf('%.1f', $mb)));
}
// Why a post's stamp was not taken (a verdict of sv_stamp_fit or sv_stamp_take), in the visitor's
// words, to stand before what they may do about it; '' for any other answer.
function sv_stamp_reason($verdict) {
  switch ($verdict) {
    case 'early': return sv_text('StampEarly', function_exists('sv_limit') ? sv_limit('minSeconds') : 3);
    case 'stale': return sv_text('StampStale');
    case 'used': return sv_text('StampUsed');
    case 'missing': return sv_text('StampMissing');
  }
  return '';
}
