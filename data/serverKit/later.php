<?php
// What the site does for nobody's page: its open matters (a payment PayPal holds as pending, a
// mail to the owner that did not go, a notice the owner is due), each a record with its own next
// try and its own end, followed by any visitor's request once that request's page is answered.
//
// A visitor's page never waits on another's matter: the page is finished and its connection let
// go first (sv_answer_plan: the server's own call where it has one, else the whole answer,
// uncompressed, with its length and "Connection: close"; a request whose page cannot be finished
// so does none of the site's work), and only then are a few due matters tried, by at most
// `mattersAtOnce` requests of the whole site at once, each with its own time. No matter holds
// another: each has its own back-off (`matterRetrySeconds`, doubled with each try up to
// `matterRetryMostSeconds`), the most overdue goes first, and one request tries each at most once.
if (isset($_SERVER['SCRIPT_FILENAME']) && realpath((string)$_SERVER['SCRIPT_FILENAME']) === __FILE__) {
  http_response_code(404);
  exit;
}
require_once __DIR__ . '/store.php';
require_once __DIR__ . '/mail.php';

// Holds the request's output from here on, so that its length is known when it is finished.
function sv_answer_begin() {
  static $begun = false;
  if ($begun) return;
  $begun = true;
  ob_start();
}
// Whether this request's page has been answered (the rest of the request is the site's).
function sv_answered($set = false) {
  static $answered = false;
  if ($set) $answered = true;
  return $answered;
}
// How this request's page can be finished before the site's own work begins, decided by what the
// host is at the moment of finishing, over every output buffer there is:
//   'end'    the server's own call ends the request (PHP-FPM, LiteSpeed): every buffer goes
//            through its handler, compression included, and the connection is let go;
//   'length' the whole body is held and sent with its length and "Connection: close", so that
//            the visitor has the whole page however long the request goes on (Apache's mod_php,
//            PHP's built-in server). Compression, PHP's or the web server's, would send the body
//            without a length and keep the visitor until the end: this answer goes uncompressed;
//   ''       the page cannot be finished first (its headers went out without a length, a
//            buffer's handler that cannot be measured, a server whose own buffering is not
//            known): the visitor's request does none of the site's work, which waits for a
//            request that can finish its page.
function sv_answer_plan() {
  if (function_exists('fastcgi_finish_request') || function_exists('litespeed_finish_request')) return 'end';
  if (!in_array(PHP_SAPI, array('apache2handler', 'cli-server'), true) || headers_sent()) return '';
  // A level whose handler changes the bytes in a way this answer cannot take over leaves the
  // length unknown; PHP's own buffer and its compression can be taken over (compression by
  // leaving it out).
  foreach (ob_get_status(true) as $level) {
    $name = isset($level['name']) ? (string)$level['name'] : '';
    $flags = isset($level['flags']) ? (int)$level['flags'] : 0;
    if (!($flags & PHP_OUTPUT_HANDLER_REMOVABLE) || !($flags & PHP_OUTPUT_HANDLER_CLEANABLE)) return '';
    if (!in_array($name, array('default output handler', 'zlib output compression', 'ob_gzhandler'), true)) return '';
  }
  return 'length';
}
// Takes every output buffer's bytes as they stand, outermost first, ending each buffer without
// its handler: the whole body as the visitor is to have it.
function sv_answer_take() {
  $body = '';
  while (ob_get_level() > 0) {
    $level = ob_get_level();
    $bytes = ob_get_contents();
    if (!@ob_end_clean() || ob_get_level() >= $level) return null;
    $body = (is_string($bytes) ? $bytes : '') . $body;
  }
  return $body;
}
// Holds the page by `plan` (sv_answer_plan) before the site's work is begun: with 'length', its
// whole body is taken out of every buffer (whatever is printed meanwhile joins it). Answers
// whether the page can now be finished; where it cannot, it goes out as the host sends it.
function sv_answer_hold($plan) {
  if ($plan === 'end') return true;
  if ($plan !== 'length') return false;
  $body = sv_answer_take();
  if ($body === null) return false;
  sv_answer_body($body);
  ob_start();
  return true;
}
function sv_answer_body($body = null) {
  static $held = '';
  if ($body !== null) $held = $body;
  return $held;
}
// Ends the visitor's page held by `plan`: every byte sent and the connection let go, so that
// nothing done afterwards keeps the visitor waiting.
function sv_answer_finish($plan) {
  if (sv_answered()) return;
  sv_answered(true);
  ignore_user_abort(true);
  if ($plan === 'end') {
    if (function_exists('fastcgi_finish_request')) fastcgi_finish_request();
    else litespeed_finish_request();
    return;
  }
  $body = sv_answer_body() . (string)sv_answer_take();
  // PHP's compression is off for this answer (its handler is gone with its buffer, and it starts
  // no other), and so is the web server's: mod_deflate and mod_brotli leave an answer alone whose
  // request says so.
  @ini_set('zlib.output_compression', '0');
  if (function_exists('apache_setenv')) {
    @apache_setenv('no-gzip', '1');
    @apache_setenv('no-brotli', '1');
  }
  header_remove('Content-Encoding');
  header('Content-Length: ' . strlen($body));
  header('Connection: close');
  echo $body;
  flush();
  // Whatever the rest of the request prints would follow the page on its connection.
  ob_start(function () { return ''; });
}

// Work for after the answer, in the order given: each $work is called with 'begin' while the page
// is still held, so that whatever marks the site's work as begun (a follower's place) is noted
// before the visitor has the page, and, once the page is finished, with what it answered then
// (false: nothing to do).
function &sv_after_list() {
  static $list = array();
  return $list;
}
function sv_after_answer($work) {
  $list = &sv_after_list();
  if (count($list) === 0) register_shutdown_function('sv_after_run');
  $list[] = $work;
}
function sv_after_run() {
  $list = &sv_after_list();
  // A request PHP ends with a fatal error has answered what it could; its matters wait for the next.
  $error = error_get_last();
  if (is_array($error) && in_array($error['type'], array(E_ERROR, E_PARSE, E_CORE_ERROR, E_COMPILE_ERROR), true)) return;
  // A page that cannot be finished first is the visitor's alone: none of the site's work begins.
  $plan = sv_answer_plan();
  if (!sv_answer_hold($plan)) {
    sv_answered(true);
    return;
  }
  // The visitor's page is whole: the rest of the request is the site's, with a time of its own.
  sv_request_deadline(true);
  $begun = array();
  foreach ($list as $i => $work) $begun[$i] = $work('begin');
  sv_answer_finish($plan);
  foreach ($list as $i => $work) if ($begun[$i] !== false) $work($begun[$i]);
}

// --- Open matters: one small store per owner of them ('matters' of a shop, of the forms), each
// entry a key of the owner's choosing with 'next' (when it is tried next), 'wait' (the wait that
// 'next' was set from), 'tries' (counted as each try begins), 'since', and while a try runs
// 'leased'; 'died' counts the tries in a row that ended with their request (a PHP error, the
// memory limit, a killed worker) before they could record how they went.
//
// Every read and change of a store goes through sv_matters_update or sv_matters_read: a store
// that cannot be read (truncated, broken JSON) is kept aside under a name of its own, logged, and
// rebuilt from the records its owner keeps (sv_matters_rebuilder) and the keys still legible in
// the damaged bytes, so that no open matter is lost to it; and no 'next' lies further ahead than
// its own wait from now, whatever the clock did since it was written.

// Opens the matter `key` of `store`, to be tried from `after` seconds on; one already open keeps
// its schedule. Answers whether it is listed.
function sv_matter_open($store, $key, $after = 0) {
  return sv_matters_update($store, function (&$data) use ($key, $after) {
    if (isset($data[$key]) && is_array($data[$key])) return 'kept';
    $data[$key] = sv_matter_entry(max(0, $after), 0, time());
    return true;
  }) !== 'write';
}
// A matter's entry, due `wait` seconds from now.
function sv_matter_entry($wait, $tries, $since) {
  return array('next' => microtime(true) + $wait, 'wait' => (float)$wait, 'tries' => $tries, 'since' => $since);
}
// Notes a failed try of the matter `key` that this request made for its own page (the customer's
// reload): it counts as a try of the matter's schedule, and this request's follower leaves it.
function sv_matter_failed($store, $key) {
  sv_matter_touched($key);
  return sv_matters_update($store, function (&$data) use ($key) {
    $tries = isset($data[$key]['tries']) && is_int($data[$key]['tries']) ? $data[$key]['tries'] + 1 : 1;
    $since = isset($data[$key]['since']) && is_int($data[$key]['since']) ? $data[$key]['since'] : time();
    $data[$key] = sv_matter_entry(sv_matter_wait($tries), $tries, $since);
    return true;
  }) !== 'write';
}
// The matters this request has tried already (with $key, notes one): none is tried twice by one
// request.
function sv_matter_touched($key = null) {
  static $touched = array();
  if ($key !== null) $touched[(string)$key] = true;
  return $touched;
}
// Makes the open matter `key` due now, when what it waits for has come (a mail went: the owner's
// mailbox has room again).
function sv_matter_hasten($store, $key) {
  $listed = sv_matters_read($store);
  if (!isset($listed[$key]['next']) || $listed[$key]['next'] <= microtime(true)) return;
  sv_matters_update($store, function (&$data) use ($key) {
    if (!isset($data[$key]) || !is_array($data[$key])) return 'gone';
    $data[$key]['next'] = microtime(true);
    $data[$key]['wait'] = 0.0;
    return true;
  });
}
// Closes the matter `key`: settled or told.
function sv_matter_close($store, $key) {
  $listed = sv_matters_read($store);
  if (!isset($listed[$key])) return;
  sv_matters_update($store, function (&$data) use ($key) {
    if (!isset($data[$key])) return 'kept';
    unset($data[$key]);
    return true;
  });
}
// The wait after a matter's `tries`-th failed try.
function sv_matter_wait($tries) {
  $base = sv_limit('matterRetrySeconds');
  $most = max($base, sv_limit('matterRetryMostSeconds'));
  if ($base <= 0) return 0;
  return min($most, $base * pow(2, min(30, max(0, $tries - 1))));
}
// A try of a matter holds it this long at most, so that one whose request was killed is taken
// up again by another: a follower's whole work ends within its request's own time
// (`requestSeconds` from its page's end), and a margin covers the name lookups and the locks.
function sv_matter_lease() {
  return max(1, sv_limit('requestSeconds')) + 60;
}
// How many tries of a matter in a row may end with their request before its owner is told
// ('matterDeaths'). Past it the matter is still followed, on its back-off.
function sv_matter_deaths_told() {
  return max(1, sv_limit('matterDeaths'));
}

// Whether `store` has a matter due now (a plain read: most requests find none).
function sv_matters_due($store) {
  $listed = sv_matters_read($store);
  $now = microtime(true);
  foreach ($listed as $entry) {
    if ($entry['next'] <= $now) return true;
  }
  return false;
}

// After-answer work that follows the due matters of `store`: $run($key, $entry) tries one and
// answers 'done' (settled or told: it is closed), 'again' (it failed: its back-off grows) or
// 'wait' (not tried now, such as past a bound of the site: it is tried again after `wait`
// seconds, its back-off unchanged). At most `mattersPerRequest` are tried, the most overdue
// first, each once, while this request's own time lasts.
//
// A try is counted as it begins, with its lease, so that one whose request dies counts too; once
// 'matterDeaths' tries of a matter in a row died, the owner's $run is given the matter "!" and
// its key, once, to tell the owner (it answers as for any matter).
function sv_matters_follower($store, $run) {
  return function ($step) use ($store, $run) {
    if ($step === 'begin') {
      if (!sv_matters_due($store)) return false;
      // One of the few places of the site's own followers, taken apart from the visitors'.
      $claim = sv_outside_claim('later', sv_limit('requestSeconds'));
      return $claim[0] === 'ok' ? $claim[1] : false;
    }
    try {
      sv_matters_follow($store, $run);
    } finally {
      sv_outside_release('later', $step);
    }
  };
}
function sv_matters_follow($store, $run) {
  $tried = sv_matter_touched();
  for ($n = 0; $n < max(1, sv_limit('mattersPerRequest')); $n++) {
    // What is left of the request's own time bounds each try; too little left, none begins.
    if (sv_outside_seconds(SV_SMTP_SECONDS) < 2) return;
    $claimed = sv_matter_claim($store, $tried);
    if ($claimed === null) return;
    list($key, $entry) = $claimed;
    $tried[$key] = true;
    $outcome = $run($key, $entry);
    $wait = is_array($outcome) ? $outcome[1] : 60;
    $outcome = is_array($outcome) ? $outcome[0] : $outcome;
    sv_matter_ended($store, $key, $outcome, $wait);
  }
}
// Takes the most overdue matter of `store` that this request has not tried (`tried`) for one
// try: its lease and its count are stored before the try begins. Answers array(key, entry as it
// was) or null when none is due. A matter whose last try never ended counts it as died, and the
// first time its deaths reach the bound a matter "!" and its key is opened to tell the owner.
function sv_matter_claim($store, $tried) {
  $claimed = null;
  sv_matters_update($store, function (&$data) use (&$claimed, $tried) {
    $now = microtime(true);
    $best = null;
    // A due notice that a matter's tries keep dying goes before them all, as the next of those
    // tries may die too.
    $rank = function ($k) use ($data) { return array(strncmp($k, '!', 1) === 0 ? 0 : 1, $data[$k]['next']); };
    foreach ($data as $k => $entry) {
      $k = (string)$k;
      if ($entry['next'] > $now || isset($tried[$k])) continue;
      if ($best === null || $rank($k) < $rank($best)) $best = $k;
    }
    if ($best === null) return 'none';
    $entry = $data[$best];
    if (!empty($entry['leased'])) {
      $entry['died'] = (isset($entry['died']) && is_int($entry['died']) ? $entry['died'] : 0) + 1;
      if ($entry['died'] >= sv_matter_deaths_told() && empty($entry['diedTold']) && $best[0] !== '!') {
        $entry['diedTold'] = true;
        if (!isset($data['!' . $best])) $data['!' . $best] = sv_matter_entry(0, 0, time()) + array('died' => $entry['died']);
      }
    }
    $claimed = array($best, $entry);
    $entry['tries'] += 1;
    $entry['leased'] = true;
    // A try that dies holds the matter for its lease, or its back-off once that is longer.
    $hold = max(sv_matter_lease(), sv_matter_wait($entry['tries']));
    $entry['next'] = $now + $hold;
    $entry['wait'] = (float)$hold;
    $data[$best] = $entry;
    return true;
  });
  return $claimed;
}
// Records how the try of the matter `key` went (sv_matters_follower's outcomes).
function sv_matter_ended($store, $key, $outcome, $wait) {
  sv_matters_update($store, function (&$data) use ($key, $outcome, $wait) {
    if (!isset($data[$key]) || !is_array($data[$key])) return 'gone';
    if ($outcome === 'done') {
      unset($data[$key]);
      return true;
    }
    $entry = $data[$key];
    // A try that ended ends the run of tries that died; the owner was told of that run once.
    unset($entry['leased'], $entry['died']);
    // A try left for later ('wait') was none: its count is given back.
    if ($outcome === 'wait') $entry['tries'] = max(0, $entry['tries'] - 1);
    $after = $outcome === 'wait' ? max(0, (float)$wait) : sv_matter_wait($entry['tries']);
    $entry['next'] = microtime(true) + $after;
    $entry['wait'] = (float)$after;
    $data[$key] = $entry;
    return true;
  });
}

// The owner of `store` names with $rebuild (once per request) how its open matters are found
// again from the records it keeps: $rebuild() answers the keys of the matters they hold open.
// Answers the rebuilder, or null.
function sv_matters_rebuilder($store, $rebuild = null) {
  static $rebuilders = array();
  if ($rebuild !== null) $rebuilders[$store] = $rebuild;
  return isset($rebuilders[$store]) ? $rebuilders[$store] : null;
}
// The matters of `store`, each entry made plain (sv_matters_plain); a damaged store is mended
// first (under its lock).
function sv_matters_read($store) {
  $data = sv_matters_text_data(sv_matters_text($store));
  if ($data === null) {
    sv_matters_update($store, function (&$data) { return 'read'; });
    $data = sv_matters_text_data(sv_matters_text($store));
  }
  return sv_matters_plain(is_array($data) ? $data : array());
}
// sv_update for a store of matters: $change gets the entries, made plain, of a store that is
// mended first when it was damaged.
function sv_matters_update($store, $change) {
  return sv_locked($store, function () use ($store, $change) {
    $text = sv_matters_text($store);
    $data = sv_matters_text_data($text);
    $mended = false;
    if ($data === null) {
      $data = sv_matters_mend($store, $text);
      $mended = true;
    }
    $data = sv_matters_plain($data);
    $result = $change($data);
    if ($result !== true && !$mended) return $result;
    $written = sv_write($store, $data);
    if ($result !== true) return $result;
    return $written ? true : 'write';
  });
}
// The bytes of the store `store` as they stand, or null when it does not exist.
function sv_matters_text($store) {
  $path = sv_saved_folder() . '/' . $store . '.php';
  if (!is_file($path)) return null;
  $text = @file_get_contents($path);
  return $text === false ? '' : $text;
}
// The entries of a store's bytes: none for a store not made yet; null when the bytes are not a
// whole store (stores are written whole and renamed into place, so this is damage).
function sv_matters_text_data($text) {
  if ($text === null) return array();
  if (strncmp($text, SV_GUARD, strlen(SV_GUARD)) !== 0) return null;
  $data = json_decode(substr($text, strlen(SV_GUARD)), true);
  return is_array($data) ? $data : null;
}
// Entries as the follower reads them: a 'next' that is a number and no further ahead than the
// entry's own wait from now (a clock set back leaves none held for as long as the jump), counts
// that are numbers. An entry without its wait was due at most its back-off or its lease away.
function sv_matters_plain($data) {
  $now = microtime(true);
  $plain = array();
  foreach ($data as $k => $entry) {
    if (!is_array($entry)) $entry = array();
    $tries = isset($entry['tries']) && is_int($entry['tries']) && $entry['tries'] >= 0 ? $entry['tries'] : 0;
    $wait = isset($entry['wait']) && is_numeric($entry['wait']) && $entry['wait'] >= 0 ? (float)$entry['wait']
        : (float)max(sv_matter_wait(max(1, $tries)), sv_matter_lease());
    $next = isset($entry['next']) && is_numeric($entry['next']) ? (float)$entry['next'] : 0.0;
    $entry['next'] = min($next, $now + $wait);
    $entry['wait'] = $wait;
    $entry['tries'] = $tries;
    $entry['since'] = isset($entry['since']) && is_int($entry['since']) ? min($entry['since'], time()) : time();
    $plain[(string)$k] = $entry;
  }
  return $plain;
}
// A damaged store's bytes kept aside (as a guarded file of the saved folder, named in the PHP
// error log for the owner), and the matters found again: those the owner's records hold open and
// those whose keys can still be read in the bytes, each due now. Runs under the store's lock.
function sv_matters_mend($store, $text) {
  $aside = $store . '_damaged_' . date('Ymd-His') . '_' . bin2hex(random_bytes(4)) . '.php';
  $kept = @file_put_contents(sv_saved_folder() . '/' . $aside, SV_GUARD . $text) !== false;
  error_log('The site\'s list of open matters ' . sv_saved_folder() . '/' . $store . '.php could not be read (' . strlen($text)
      . ' bytes, damaged): ' . ($kept ? 'it is kept as ' . $aside . ', and ' : '') . 'its matters are rebuilt from the site\'s records.');
  $keys = array();
  if (preg_match_all('/"((?:[^"\\\\]|\\\\.){1,400})"\s*:\s*\{\s*"next"/', $text, $m)) {
    foreach ($m[1] as $quoted) {
      $key = json_decode('"' . $quoted . '"');
      if (is_string($key) && $key !== '') $keys[$key] = true;
    }
  }
  $rebuild = sv_matters_rebuilder($store);
  if ($rebuild !== null) foreach ((array)$rebuild() as $key) if (is_string($key) && $key !== '') $keys[$key] = true;
  $data = array();
  foreach (array_keys($keys) as $key) $data[(string)$key] = sv_matter_entry(0, 0, time());
  return $data;
}
