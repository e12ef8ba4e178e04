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
// How each server API PHP names lets a visitor's page go before the site's own work begins:
//   'end'    the server's own call ends the request (PHP-FPM, LiteSpeed): every buffer goes
//            through its handler, compression included, and the connection is let go;
//   'length' the whole body is held and sent with its length and "Connection: close", so that
//            the visitor has the whole page however long the request goes on (Apache's mod_php,
//            PHP's built-in server);
//   'cgi'    php-cgi, over FastCGI or as plain CGI (sv_answer_plan);
//   ''       no visitor's page (the command line, the debugger, PHP embedded in a program).
// A server API not named here is one whose buffering is not known: its page is not finished
// first (sv_answer_plan).
const SV_ANSWER_SAPIS = array(
  'fpm-fcgi' => 'end', 'litespeed' => 'end',
  'apache2handler' => 'length', 'cli-server' => 'length',
  'cgi-fcgi' => 'cgi', 'cgi' => 'cgi',
  'cli' => '', 'phpdbg' => '', 'embed' => '',
);
// Whether this request came over FastCGI: PHP's FastCGI layer names the role of every request it
// serves, which a plain CGI request has not (a visitor's header arrives as HTTP_..., so a visitor
// cannot make one up). GATEWAY_INTERFACE says "CGI/1.1" both ways, and php-cgi calls itself
// "cgi-fcgi" both ways.
function sv_answer_fastcgi() {
  return isset($_SERVER['FCGI_ROLE']) && is_string($_SERVER['FCGI_ROLE']) && $_SERVER['FCGI_ROLE'] !== '';
}
// Whether this request can go on in a process of its own once the host ends it with its answer:
// a child in a session of its own outlives the script the host ends, and takes every piece of
// the request's state along.
function sv_answer_can_part() {
  foreach (array('pcntl_fork', 'pcntl_waitpid', 'pcntl_alarm', 'posix_setsid', 'posix_kill', 'posix_getpid') as $call) if (!function_exists($call)) return false;
  return true;
}
// How this request's page can be finished before the site's own work begins, decided by what the
// host is at the moment of finishing, over every output buffer there is:
//   'end', 'length' as SV_ANSWER_SAPIS says;
//   'part'   php-cgi: the page goes as for 'length', and the site's work goes on in a child of
//            the script in a session of its own (sv_answer_part). As plain CGI the host ends
//            the script once its answer is whole by its length; over FastCGI lighttpd holds an
//            answer of more than a few kilobytes until its script is done;
//   'before' plain CGI where no such child can be made (pcntl_fork or posix_setsid missing or
//            switched off): no work can follow the page, so at most one due matter is followed
//            before it, within `matterPageSeconds`, and the owner reads why in the error log
//            (over FastCGI without them, 'length');
//   ''       the page cannot be finished first (its headers went out without a length, a
//            buffer's handler that cannot be measured, a server whose own buffering is not
//            known): the visitor's request does none of the site's work, which waits for a
//            request that can finish its page.
function sv_answer_plan() {
  if (function_exists('fastcgi_finish_request') || function_exists('litespeed_finish_request')) return 'end';
  $way = isset(SV_ANSWER_SAPIS[PHP_SAPI]) ? SV_ANSWER_SAPIS[PHP_SAPI] : '';
  // PHP-FPM with its call switched off is still FastCGI, which goes on after a whole answer.
  if ($way === 'end') $way = PHP_SAPI === 'fpm-fcgi' ? 'length' : '';
  if ($way === 'cgi') $way = sv_answer_can_part() ? 'part' : (sv_answer_fastcgi() ? 'length' : 'before');
  if ($way === 'before') return 'before';
  if ($way === '' || headers_sent()) return '';
  // A level whose handler changes the bytes in a way this answer cannot take over leaves the
  // length unknown; PHP's own buffer and its compression can be taken over (compression by
  // leaving it out).
  foreach (ob_get_status(true) as $level) {
    $name = isset($level['name']) ? (string)$level['name'] : '';
    $flags = isset($level['flags']) ? (int)$level['flags'] : 0;
    if (!($flags & PHP_OUTPUT_HANDLER_REMOVABLE) || !($flags & PHP_OUTPUT_HANDLER_CLEANABLE)) return '';
    if (!in_array($name, array('default output handler', 'zlib output compression', 'ob_gzhandler'), true)) return '';
  }
  return $way;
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
  if ($plan !== 'length' && $plan !== 'part') return false;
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
// nothing done afterwards keeps the visitor waiting. Answers whether this process goes on with
// the site's work: with 'part' only the child does (sv_answer_part).
function sv_answer_finish($plan) {
  if (sv_answered()) return false;
  sv_answered(true);
  ignore_user_abort(true);
  if ($plan === 'end') {
    if (function_exists('fastcgi_finish_request')) fastcgi_finish_request();
    else litespeed_finish_request();
    return true;
  }
  $body = sv_answer_body() . (string)sv_answer_take();
  // The child is split off before a byte of the page goes: as plain CGI the host ends the script,
  // and the group it started, as soon as the answer is complete by its length, which would take a
  // child made after the page before it reached a session of its own.
  if ($plan === 'part') {
    $here = sv_answer_part();
    if (sv_answer_parted()) {
      ob_start(function () { return ''; });
      return true;
    }
  }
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
  // Where no child could be made, this process does the work after its page.
  return $plan === 'part' ? $here : true;
}
// Splits the request whose page is sent in two: the script, which does no more (as plain CGI the
// host ends it with its answer; over FastCGI it goes back to serve the next request, and the web
// server, which may hold the whole answer until its script is done, lets the page go), and a
// child in a session of its own (out of the reach of what the host sends the script's group),
// which does the site's work with the request's whole state, bounded by the request's own time.
// The child is made by a child that ends at once, so that no worker is left with a child to
// reap; it never returns into the server API (sv_answer_part_end), and logs to the system's log
// where PHP logs to the web server (the request's connection is no longer the child's to write).
// The session is written first: the child would hold its lock. Where no child can be made now
// (the system's processes used up), the work is done here, where the host may end it: each try
// is leased and counted as it begins. Answers whether this process does the work.
function sv_answer_part() {
  if (session_status() === PHP_SESSION_ACTIVE) session_write_close();
  $child = @pcntl_fork();
  if ($child > 0) {
    @pcntl_waitpid($child, $status);
    return false;
  }
  if ($child < 0) {
    sv_after_told('noChild', 'The site\'s scripts could not start a process of their own after a page (' . PHP_SAPI
        . '): the site\'s open matters are tried where the web server may end them with the page.');
    return true;
  }
  @posix_setsid();
  sv_answer_parted(true);
  if (@pcntl_fork() > 0) sv_answer_part_end();
  // The child's work is bounded by the request's own time; past it, and a margin, the alarm's
  // own action ends the child wherever it is. PHP's time limit is not that bound: it would end
  // the work as an error does, into the server API's end of the request.
  @set_time_limit(0);
  @pcntl_alarm(max(1, sv_limit('requestSeconds')) + 30);
  // A child whose work PHP ends by an error (its memory limit) still ends here, at the flush of
  // its buffers, before the server API's end of the request; and where that flush cannot run, a
  // FastCGI child serves no request after it: its FastCGI layer takes SIGUSR1 as the word to end
  // with the request in hand.
  ob_start(function () {
    sv_answer_part_end();
    return '';
  });
  if (sv_answer_fastcgi()) @posix_kill(posix_getpid(), defined('SIGUSR1') ? SIGUSR1 : 10);
  if ((string)ini_get('error_log') === '') @ini_set('error_log', 'syslog');
  return true;
}
// Whether this process is a child of sv_answer_part; with $set, notes it.
function sv_answer_parted($set = false) {
  static $parted = false;
  if ($set) $parted = true;
  return $parted;
}
// Ends a child of sv_answer_part at once, its work done: nothing of the request it was split
// from (its connection, its server API's end of a request) is touched again.
function sv_answer_part_end() {
  @posix_kill(posix_getpid(), defined('SIGKILL') ? SIGKILL : 9);
  exit;
}
// Notes `text` in the PHP error log for the site's owner, on the back-off of a one-time notice
// of `kind` (sv_tell_owner_once_now): a condition of the host is told once, not with each page.
function sv_after_told($kind, $text) {
  sv_tell_owner_once_now('host_' . $kind, function () use ($text) { return error_log($text); });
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
  $plan = sv_answer_plan();
  if ($plan === 'before') {
    sv_after_before($list);
    return;
  }
  // A page that cannot be finished first is the visitor's alone: none of the site's work begins.
  if (!sv_answer_hold($plan)) {
    sv_answered(true);
    return;
  }
  // The visitor's page is whole: the rest of the request is the site's, with a time of its own.
  sv_request_deadline(true);
  $begun = array();
  foreach ($list as $i => $work) $begun[$i] = $work('begin');
  if (!sv_answer_finish($plan)) return;
  try {
    foreach ($list as $i => $work) if ($begun[$i] !== false) $work($begun[$i]);
  } finally {
    if (sv_answer_parted()) sv_answer_part_end();
  }
}
// The site's work where nothing can follow a page (plan 'before'): at most one due matter, within
// `matterPageSeconds` of the request's time, before the page goes as the host sends it (whatever
// the work prints is dropped); the owner is told why pages wait, in the error log.
function sv_after_before($list) {
  $seconds = sv_limit('matterPageSeconds');
  if ($seconds < 1) return;
  sv_answered(true);
  sv_request_deadline(true, $seconds + SV_ANSWER_SECONDS);
  sv_matters_most(1);
  $level = ob_get_level();
  ob_start(function () { return ''; });
  $begun = array();
  foreach ($list as $i => $work) $begun[$i] = $work('begin');
  $any = false;
  foreach ($list as $i => $work) {
    if ($begun[$i] === false) continue;
    $any = true;
    $work($begun[$i]);
  }
  while (ob_get_level() > $level) ob_end_clean();
  if ($any) sv_after_told('before', 'The site\'s scripts run as plain CGI (' . PHP_SAPI . ') without pcntl_fork and posix_setsid,'
      . ' so nothing can follow a page: each page follows at most one of the site\'s open matters before it, for at most '
      . $seconds . ' seconds.');
}
// How many due matters this request follows at most (sv_matters_follow); with $set, bounds it.
function sv_matters_most($set = null) {
  static $most = null;
  if ($set !== null) $most = max(1, (int)$set);
  $limit = max(1, sv_limit('mattersPerRequest'));
  return $most === null ? $limit : min($limit, $most);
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
  return sv_backoff_wait($tries);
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
  for ($n = 0; $n < sv_matters_most(); $n++) {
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
  $stored = sv_matters_update($store, function (&$data) use (&$claimed, $tried) {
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
  // A try whose lease cannot be stored (a full disk) is not begun: nothing would keep another
  // request from making it again, and again.
  return $stored === true ? $claimed : null;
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
// first, and a 'next' a read brings back within its wait is stored so (both under its lock).
function sv_matters_read($store) {
  $data = sv_matters_text_data(sv_matters_text($store));
  $capped = false;
  if ($data !== null) $plain = sv_matters_plain($data, $capped);
  if ($data === null || $capped) {
    sv_matters_update($store, function (&$data) { return 'read'; });
    $data = sv_matters_text_data(sv_matters_text($store));
    $plain = sv_matters_plain(is_array($data) ? $data : array());
  }
  return $plain;
}
// sv_update for a store of matters: $change gets the entries, made plain, of a store that is
// mended first when it was damaged; a store that was mended, or whose times a read brought back
// (sv_matters_plain), is written whatever $change answers.
function sv_matters_update($store, $change) {
  return sv_locked($store, function () use ($store, $change) {
    $text = sv_matters_text($store);
    $data = sv_matters_text_data($text);
    $mended = false;
    if ($data === null) {
      $data = sv_matters_mend($store, $text);
      $mended = true;
    }
    $data = sv_matters_plain($data, $capped);
    $result = $change($data);
    if ($result !== true && !$mended && !$capped) return $result;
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
// entry's own wait from now, counts that are numbers. An entry without its wait was due at most
// its back-off or its lease away. A 'next' further ahead (the clock was set back since it was
// written) is brought back to its wait from now, and $capped says so: that time is stored
// (sv_matters_read, sv_matters_update), so that the matter is due one wait after the first
// read that saw the jump, not one wait after every read. A clock set forward finds its matters
// due, and the first try's lease holds them from then on.
function sv_matters_plain($data, &$capped = null) {
  $capped = false;
  $now = microtime(true);
  $plain = array();
  foreach ($data as $k => $entry) {
    if (!is_array($entry)) $entry = array();
    $tries = isset($entry['tries']) && is_int($entry['tries']) && $entry['tries'] >= 0 ? $entry['tries'] : 0;
    $wait = isset($entry['wait']) && is_numeric($entry['wait']) && $entry['wait'] >= 0 ? (float)$entry['wait']
        : (float)max(sv_matter_wait(max(1, $tries)), sv_matter_lease());
    $next = isset($entry['next']) && is_numeric($entry['next']) ? (float)$entry['next'] : 0.0;
    if ($next > $now + $wait) {
      $next = $now + $wait;
      $capped = true;
    }
    $entry['next'] = $next;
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
//
// The same damaged bytes are kept aside once, under a name that carries their digest, and told
// once, however many requests meet them before the store is written anew (a full disk keeps it
// damaged for as long as it is full): a copy the disk had no room for is made whole later, never
// a second time. The copies of a store are bounded in number (`mattersAsideKept`, the newest kept)
// and age (`mattersAsideDays`).
function sv_matters_mend($store, $text) {
  $folder = sv_saved_folder();
  $digest = substr(hash('sha256', $text), 0, 16);
  $found = glob($folder . '/' . $store . '_damaged_*_' . $digest . '.php');
  $aside = is_array($found) && count($found) > 0 ? basename($found[0]) : '';
  $whole = SV_GUARD . $text;
  if ($aside === '') {
    $aside = $store . '_damaged_' . date('Ymd-His') . '_' . $digest . '.php';
    $kept = sv_matters_keep_aside($folder . '/' . $aside, $whole);
    error_log('The site\'s list of open matters ' . $folder . '/' . $store . '.php could not be read (' . strlen($text)
        . ' bytes, damaged): ' . ($kept ? 'it is kept as ' . $aside . ', and ' : 'it could not be kept aside (the disk has no room for '
        . $aside . '), and ') . 'its matters are rebuilt from the site\'s records.');
    sv_matters_prune_aside($store, $aside);
  } elseif ((int)@filesize($folder . '/' . $aside) !== strlen($whole)) {
    sv_matters_keep_aside($folder . '/' . $aside, $whole);
  }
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
// Writes a damaged store's copy whole to `path`, or leaves there an empty file that marks the
// copy as due (a full disk has room for the name, not the bytes). Answers whether it is whole.
function sv_matters_keep_aside($path, $whole) {
  $temp = dirname($path) . '/aside_' . bin2hex(random_bytes(8)) . '.tmp.php';
  if (@file_put_contents($temp, $whole) === strlen($whole) && @rename($temp, $path)) return true;
  @unlink($temp);
  if (!is_file($path)) @touch($path);
  return false;
}
// Removes the kept-aside copies of `store` past the bound of their number and age, but never
// `keep` (the one just made).
function sv_matters_prune_aside($store, $keep) {
  $found = glob(sv_saved_folder() . '/' . $store . '_damaged_*.php');
  if (!is_array($found)) return;
  $copies = array();
  foreach ($found as $path) if (basename($path) !== $keep && is_file($path)) $copies[$path] = (int)@filemtime($path);
  arsort($copies);
  $oldest = time() - max(1, sv_limit('mattersAsideDays')) * 86400;
  $room = max(1, sv_limit('mattersAsideKept')) - 1;
  foreach ($copies as $path => $at) {
    if ($room > 0 && $at >= $oldest) {
      $room--;
      continue;
    }
    @unlink($path);
  }
}
