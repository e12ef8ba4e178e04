<?php
// What the site's scripts share for keeping visitor data and for the owner's login.
//
// Data lives in the support folder's "saved" folder, in files that answer nothing over HTTP: each
// is a PHP file whose first line ends the request, and the folder's .htaccess refuses them on
// Apache, where PHP is switched off there. Files are named by the data source the build checked
// ([A-Za-z0-9_-]), never by a request, and are written whole under a lock and renamed into place,
// so a reader never sees half a file and two posts never lose each other.
if (isset($_SERVER['SCRIPT_FILENAME']) && realpath((string)$_SERVER['SCRIPT_FILENAME']) === __FILE__) {
  http_response_code(404);
  exit;
}

require_once __DIR__ . '/https.php';
require_once __DIR__ . '/texts.php';

const SV_GUARD = "<?php http_response_code(404); exit; ?>\n";

function sv_html($text) {
  return htmlspecialchars((string)$text, ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8');
}

function sv_saved_folder() {
  return dirname(__DIR__) . '/saved';
}
// Makes the saved folder ready once per request: false when PHP cannot write it, which is logged
// (naming the folder) for the owner to find in the server's PHP error log.
//
// Nothing here depends on the server reading .htaccess: every data file is a PHP file whose first
// line ends the request, an index file keeps a server that lists folders from listing this one,
// and visitors' files carry names of 128 random bits that only the owner's mail holds. Where the
// server does read .htaccess, its lines are of the kinds hosts allow (access rules), each inside
// <IfModule>, so that a host's restricted AllowOverride never turns the folder into errors.
function sv_prepare_saved() {
  static $ready = null;
  if ($ready !== null) return $ready;
  $folder = sv_saved_folder();
  if (!is_dir($folder)) @mkdir($folder, 0755, true);
  $ready = is_dir($folder) && is_writable($folder);
  if (!$ready) {
    error_log("The site's scripts cannot write the folder " . $folder . ': visitors\' posts, orders and logins are refused'
        . ' until PHP (as the web server\'s user) may write there.');
    return false;
  }
  sv_guard_folder($folder);
  return true;
}
// An index file and the access rules of a folder the scripts write.
function sv_guard_folder($folder) {
  $rules = "<IfModule mod_authz_core.c>\n<FilesMatch \"(^\\.|\\.(php[0-9]?|phtml|phar|tmp)$)\">\nRequire all denied\n</FilesMatch>\n</IfModule>\n"
    . "<IfModule !mod_authz_core.c>\n<FilesMatch \"(^\\.|\\.(php[0-9]?|phtml|phar|tmp)$)\">\nOrder allow,deny\nDeny from all\n</FilesMatch>\n</IfModule>\n";
  $guard = $folder . '/.htaccess';
  if (!is_file($guard) || (string)@file_get_contents($guard) !== $rules) @file_put_contents($guard, $rules);
  if (!is_file($folder . '/index.html')) @file_put_contents($folder . '/index.html', "<!DOCTYPE html>\n<html lang=\"" . sv_html(sv_lang()) . "\"><head><meta charset=\"utf-8\"><title>-</title></head><body></body></html>\n");
}
// The answer when the saved folder cannot be written: a clear 503 page, and the owner told by
// mail at most once a day ($send mails the text and answers whether it went). The day is kept in
// the system's temporary folder, as the saved folder cannot keep it; where that is closed too,
// no mail goes, so that no visitor can make the site mail the owner again and again. A mail that
// did not go told nobody: it is tried again an hour later, not a day.
const SV_UNTOLD_RETRY_SECONDS = 3600;
function sv_cannot_store_page($charset, $back, $backText, $send = null) {
  if ($send !== null) {
    $flag = rtrim(sys_get_temp_dir(), '/') . '/solvanto-unwritable-' . md5(sv_saved_folder());
    $told = @filemtime($flag);
    if (($told === false || $told < time() - 86400) && @touch($flag)) {
      if (!$send(sv_text('OwnerCannotStore', sv_saved_folder()) . "\n")) @touch($flag, time() - 86400 + SV_UNTOLD_RETRY_SECONDS);
    }
  }
  header('Retry-After: 3600');
  sv_message_page(503, $charset, sv_text('CannotStore'), $back, $backText !== '' ? $backText : sv_text('BackToWebsite'));
}
function sv_source_ok($name) {
  return is_string($name) && preg_match('/^[A-Za-z0-9_-]{1,64}$/D', $name) === 1;
}

// Runs $work while holding the lock of the data file `name`; answers what $work answers.
function sv_locked($name, $work) {
  if (!sv_source_ok($name) || !sv_prepare_saved()) return false;
  $lock = @fopen(sv_saved_folder() . '/' . $name . '.lock.php', 'c');
  if (!$lock) return false;
  if (!flock($lock, LOCK_EX)) { fclose($lock); return false; }
  if (fstat($lock)['size'] === 0) { fwrite($lock, SV_GUARD); fflush($lock); }
  try {
    return $work();
  } finally {
    flock($lock, LOCK_UN);
    fclose($lock);
  }
}
function sv_read($name, $default) {
  $path = sv_saved_folder() . '/' . $name . '.php';
  $text = is_file($path) ? (string)@file_get_contents($path) : '';
  if (strncmp($text, SV_GUARD, strlen(SV_GUARD)) !== 0) return $default;
  $data = json_decode(substr($text, strlen(SV_GUARD)), true);
  return is_array($data) ? $data : $default;
}
// Writes the whole file beside its place and renames it there; false when the disk refused.
function sv_write($name, $data) {
  $json = json_encode($data, JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES | JSON_INVALID_UTF8_SUBSTITUTE);
  if ($json === false) return false;
  $folder = sv_saved_folder();
  $temp = $folder . '/' . $name . '_' . bin2hex(random_bytes(8)) . '.tmp.php';
  if (@file_put_contents($temp, SV_GUARD . $json) !== strlen(SV_GUARD . $json)) { @unlink($temp); return false; }
  @chmod($temp, 0644);
  if (!@rename($temp, $folder . '/' . $name . '.php')) { @unlink($temp); return false; }
  return true;
}
// Reads, changes and writes the data file `name` under its lock. $change gets the data by
// reference and answers true to store it, or a text saying why nothing is stored.
function sv_update($name, $default, $change) {
  return sv_locked($name, function () use ($name, $default, $change) {
    $data = sv_read($name, $default);
    $result = $change($data);
    if ($result !== true) return $result;
    return sv_write($name, $data) ? true : 'write';
  });
}

// The limits of what one visitor, and the whole site, may ask of the site's scripts. limits.php
// beside this file holds them all; a missing or damaged value keeps the default here, which is
// the shipped file's own.
function sv_limit($key) {
  static $limits = null;
  if ($limits === null) {
    $limits = array(
      'hourSeconds' => 3600, 'daySeconds' => 86400,
      'formPosts' => 10, 'formPostsDay' => 40, 'siteFormMails' => 100, 'siteFormMailsDay' => 500,
      'orderPosts' => 5, 'orderPostsDay' => 20, 'siteOrders' => 100, 'siteOrdersDay' => 500,
      'siteCustomerCopies' => 30, 'siteCustomerCopiesDay' => 150,
      'guestbookPosts' => 10, 'guestbookPostsDay' => 30, 'siteGuestbookEntries' => 100, 'siteGuestbookEntriesDay' => 500,
      'commentPosts' => 10, 'commentPostsDay' => 30, 'siteBlogComments' => 100, 'siteBlogCommentsDay' => 500,
      'shareMisses' => 60, 'shareMissesDay' => 200, 'siteShareMisses' => 300, 'siteShareMissesDay' => 2000,
      'shareMissesAtOnce' => 2, 'shareMissSeconds' => 5, 'shareRetrySeconds' => 60,
      'shareWaitersAtOnce' => 8, 'shareWaitMilliseconds' => 500,
      'siteUploadBytes' => 2147483648,
      'addressStoreBytes' => 262144,
      'guestbookBytes' => 20000000, 'blogEntryBytes' => 12000000, 'blogCommentBytes' => 8000000,
      'loginTries' => 5, 'loginWindow' => 900,
      'ownerLoginTries' => 10, 'ownerLoginWindow' => 900,
      'ownerMailRetries' => 60, 'ownerMailRetriesDay' => 300,
      'matterRetrySeconds' => 60, 'matterRetryMostSeconds' => 3600, 'mattersPerRequest' => 2, 'mattersAtOnce' => 1,
      'ownerMailRefusals' => 5, 'ownerMailPageSeconds' => 4,
      'matterDeaths' => 3, 'matterPageSeconds' => 5, 'mattersAsideKept' => 5, 'mattersAsideDays' => 30,
      'paypalReturns' => 20, 'paypalReturnWindow' => 3600,
      'paypalSeconds' => 15,
      'requestSeconds' => 25, 'captchaAtOnce' => 2, 'mailAtOnce' => 2, 'paypalAtOnce' => 2, 'outsideAtOnce' => 3,
      'minSeconds' => 3,
      'stampSeconds' => 7200,
    );
    $own = sv_limits_table();
    if (is_array($own)) {
      foreach ($own as $k => $v) if (isset($limits[$k]) && is_int($v) && $v >= 0) $limits[$k] = $v;
    }
  }
  return isset($limits[$key]) ? $limits[$key] : 0;
}

// limits.php as it stands, read once; null when it is missing or damaged.
function sv_limits_table() {
  static $table = false;
  if ($table === false) {
    $own = is_file(__DIR__ . '/limits.php') ? @include __DIR__ . '/limits.php' : null;
    $table = is_array($own) ? $own : null;
  }
  return $table;
}
// The limits of the files of the form whose script is `script`, as the build wrote them into
// limits.php from the form's settings. A script the table does not name (left on the server from
// a form since removed) takes the largest form's; without any, no file is taken.
function sv_form_uploads($script) {
  $keys = array('file', 'post', 'hour', 'day', 'kept', 'keptSeconds', 'siteHour', 'siteDay', 'room');
  $table = sv_limits_table();
  $forms = is_array($table) && isset($table['formUploads']) && is_array($table['formUploads']) ? $table['formUploads'] : array();
  $chosen = isset($forms[$script]) && is_array($forms[$script]) ? $forms[$script] : null;
  if ($chosen === null) {
    foreach ($forms as $form) {
      if (is_array($form) && isset($form['post']) && is_int($form['post']) && ($chosen === null || $form['post'] > $chosen['post'])) $chosen = $form;
    }
  }
  $limits = array();
  foreach ($keys as $k) $limits[$k] = is_array($chosen) && isset($chosen[$k]) && is_int($chosen[$k]) && $chosen[$k] >= 0 ? $chosen[$k] : 0;
  return $limits;
}

// Who a request comes from, as the limits count visitors: an IPv4 address whole, an IPv6 address
// by its /64 (one line of a home or a host holds a whole /64), an IPv4 address written as IPv6 as
// the IPv4 address. Only REMOTE_ADDR counts: every header is the visitor's to choose.
function sv_client_key() {
  $address = isset($_SERVER['REMOTE_ADDR']) ? (string)$_SERVER['REMOTE_ADDR'] : '';
  $packed = @inet_pton(trim($address, '[]'));
  if ($packed === false) return 'other:' . $address;
  if (strlen($packed) === 16) {
    if (strncmp($packed, str_repeat("\0", 10) . "\xff\xff", 12) === 0) return inet_ntop(substr($packed, 12));
    return bin2hex(substr($packed, 0, 8)) . '/64';
  }
  return inet_ntop($packed);
}

// Throttle tables: one file per store, of a fixed number of fixed-size records, so that a check
// reads and writes one bucket of it whatever the number of addresses that ever came, and the file
// never outgrows its bound. A record holds a keyed hash of who and what it counts and the counts
// of the current and the previous window; the limit applies to the current count plus the share
// of the previous one the sliding window still covers. When a bucket is full, the record that was
// active longest ago gives way. Records are hex text, so the guarded PHP file holds nothing a
// parser could take for code.
const SV_THROTTLE_MARK = "#throttle 2\n";
const SV_THROTTLE_BUCKETS = 4096;
const SV_THROTTLE_WAYS = 4;
const SV_THROTTLE_RECORD = 40;     // 16 hex of key, 8 of window start, 8 and 8 of counts

function sv_throttle_file($name) {
  return sv_saved_folder() . '/' . $name . '.php';
}
// Whether $amount more of `what` (events, or bytes) is within $limit per $window seconds in the
// table `name`; with $count it is counted too. False also when the table cannot be kept.
function sv_throttle($name, $what, $limit, $window, $count, $amount = 1) {
  if (!sv_source_ok($name) || !sv_prepare_saved()) return false;
  $window = max(1, (int)$window);
  $secret = sv_secret('visitors');
  if ($secret === '') return false;
  $hash = hash_hmac('sha256', $what, $secret);
  $bucket = hexdec(substr($hash, 0, 6)) % SV_THROTTLE_BUCKETS;
  $key = substr($hash, 6, 16);
  $file = @fopen(sv_throttle_file($name), 'c+');
  if (!$file) return false;
  if (!flock($file, LOCK_EX)) { fclose($file); return false; }
  try {
    $head = SV_GUARD . SV_THROTTLE_MARK;
    if ((string)fread($file, strlen($head)) !== $head) {
      // A new table, or one of another layout: started afresh.
      ftruncate($file, 0);
      rewind($file);
      fwrite($file, $head);
    }
    $bytes = SV_THROTTLE_WAYS * SV_THROTTLE_RECORD;
    $at = strlen($head) + $bucket * $bytes;
    fseek($file, $at);
    $raw = str_pad((string)fread($file, $bytes), $bytes, "\0");
    $now = time();
    $start = $now - $now % $window;
    $mine = -1;
    $spare = 0;
    $spareStart = PHP_INT_MAX;
    $records = array();
    for ($i = 0; $i < SV_THROTTLE_WAYS; $i++) {
      $text = substr($raw, $i * SV_THROTTLE_RECORD, SV_THROTTLE_RECORD);
      $record = preg_match('/^([0-9a-f]{16})([0-9a-f]{8})([0-9a-f]{8})([0-9a-f]{8})$/D', $text, $m)
          ? array('key' => $m[1], 'start' => hexdec($m[2]), 'current' => hexdec($m[3]), 'previous' => hexdec($m[4]))
          : array('key' => '', 'start' => 0, 'current' => 0, 'previous' => 0);
      $records[$i] = $record;
      if ($record['key'] === $key) $mine = $i;
      if ($record['start'] < $spareStart) { $spare = $i; $spareStart = $record['start']; }
    }
    $record = $mine >= 0 ? $records[$mine] : array('key' => $key, 'start' => $start, 'current' => 0, 'previous' => 0);
    if ($record['start'] !== $start) {
      $record['previous'] = $record['start'] === $start - $window ? $record['current'] : 0;
      $record['current'] = 0;
      $record['start'] = $start;
    }
    $seen = $record['current'] + (int)ceil($record['previous'] * ($window - ($now - $start)) / $window);
    $amount = (int)$amount;
    if ($amount < 0) {
      // A count given back (what a post that was not delivered spent), from the window it was
      // counted in: the current one, or the previous one when the window turned since.
      if (!$count || $mine < 0) return true;
      $back = min($record['current'], -$amount);
      $record['current'] -= $back;
      $record['previous'] = max(0, $record['previous'] + $amount + $back);
    } else {
      if ($seen + max(1, $amount) > $limit) return false;
      if (!$count) return true;
      $record['current'] = min(0xffffffff, $record['current'] + $amount);
    }
    $slot = $mine >= 0 ? $mine : $spare;
    fseek($file, $at + $slot * SV_THROTTLE_RECORD);
    $written = sprintf('%s%08x%08x%08x', $record['key'], $record['start'] & 0xffffffff, $record['current'], min(0xffffffff, $record['previous']));
    return fwrite($file, $written) === SV_THROTTLE_RECORD;
  } finally {
    flock($file, LOCK_UN);
    fclose($file);
  }
}

// The seconds until $amount more of `what` fits within $limit per $window in the table `name`,
// as sv_throttle counts it: 0 when it fits now, -1 when it never does (more than the limit).
// Counts nothing.
function sv_throttle_wait($name, $what, $limit, $window, $amount = 1) {
  $amount = max(1, (int)$amount);
  if ($amount > $limit) return -1;
  if (sv_throttle($name, $what, $limit, $window, false, $amount)) return 0;
  $window = max(1, (int)$window);
  $secret = sv_secret('visitors');
  $file = $secret === '' ? false : @fopen(sv_throttle_file($name), 'r');
  if (!$file) return $window;
  $hash = hash_hmac('sha256', $what, $secret);
  $bucket = hexdec(substr($hash, 0, 6)) % SV_THROTTLE_BUCKETS;
  $key = substr($hash, 6, 16);
  $current = 0;
  $previous = 0;
  $now = time();
  $start = $now - $now % $window;
  if (flock($file, LOCK_SH)) {
    $head = strlen(SV_GUARD . SV_THROTTLE_MARK);
    fseek($file, $head + $bucket * SV_THROTTLE_WAYS * SV_THROTTLE_RECORD);
    $raw = (string)fread($file, SV_THROTTLE_WAYS * SV_THROTTLE_RECORD);
    flock($file, LOCK_UN);
    for ($i = 0; $i < SV_THROTTLE_WAYS; $i++) {
      if (!preg_match('/^([0-9a-f]{16})([0-9a-f]{8})([0-9a-f]{8})([0-9a-f]{8})$/D', substr($raw, $i * SV_THROTTLE_RECORD, SV_THROTTLE_RECORD), $m)
          || $m[1] !== $key) continue;
      $recordStart = hexdec($m[2]);
      if ($recordStart === $start) { $current = hexdec($m[3]); $previous = hexdec($m[4]); }
      elseif ($recordStart === $start - $window) { $previous = hexdec($m[3]); }
    }
  }
  fclose($file);
  // The share of the previous window still counted shrinks as the current one runs; past it, the
  // current count becomes the previous one and shrinks in turn.
  $room = $limit - $amount;
  if ($current <= $room) {
    if ($previous <= 0) return 1;
    $at = $start + (int)ceil($window - ($room - $current) * $window / $previous);
  } else {
    $at = $start + $window + (int)ceil($window - $room * $window / $current);
  }
  return max(1, $at - $now + 1);
}

// Whether the visitor may post once more: at most $limit posts of one kind in $window seconds
// from one address (an IPv6 address by its /64). With $count false the post is only checked, not
// counted, so a script can count failures alone.
function sv_flood_ok($name, $kind, $limit, $window, $count = true) {
  return sv_throttle($name . '_flood', $kind . '|' . sv_client_key(), $limit, $window, $count);
}
// The seconds until sv_flood_ok (same arguments) lets the visitor in again, at least 1: what a
// refusal's Retry-After says. Counts nothing.
function sv_flood_wait($name, $kind, $limit, $window) {
  $wait = sv_throttle_wait($name . '_flood', $kind . '|' . sv_client_key(), $limit, $window);
  return $wait < 0 ? max(1, (int)$window) : max(1, $wait);
}
// Whether the whole site may do $amount more of `kind` (mails, orders, copies to customers, bytes)
// whoever asks: within the cap `limitKey` of the site's hour and `dayKey` (`limitKey`Day unless
// given) of its day, so that many addresses together get no more than the site gives.
function sv_site_ok($kind, $limitKey, $count = true, $amount = 1, $dayKey = null) {
  $hour = array('site_flood', 'site|' . $kind, sv_limit($limitKey), sv_limit('hourSeconds'));
  $day = array('site_flood', 'site|' . $kind . '|day', sv_limit($dayKey !== null ? $dayKey : $limitKey . 'Day'), sv_limit('daySeconds'));
  if (!sv_throttle($hour[0], $hour[1], $hour[2], $hour[3], false, $amount)
      || !sv_throttle($day[0], $day[1], $day[2], $day[3], false, $amount)) return false;
  if (!$count) return true;
  return sv_throttle($hour[0], $hour[1], $hour[2], $hour[3], true, $amount)
      && sv_throttle($day[0], $day[1], $day[2], $day[3], true, $amount);
}
// Whether one address may do $amount more of `kind` in the site's hour (limit `hourKey`) and day
// (`dayKey`), over all the scripts of the site: an address's share of a site's cap is counted
// site-wide, whichever form, guestbook or blog it posts to.
function sv_address_ok($kind, $hourKey, $dayKey, $count = true, $amount = 1) {
  $who = $kind . '|' . sv_client_key();
  $checks = array(array($who . '|hour', sv_limit($hourKey), sv_limit('hourSeconds')),
                  array($who . '|day', sv_limit($dayKey), sv_limit('daySeconds')));
  foreach ($checks as $c) if (!sv_throttle('address_flood', $c[0], $c[1], $c[2], false, $amount)) return false;
  if (!$count) return true;
  foreach ($checks as $c) if (!sv_throttle('address_flood', $c[0], $c[1], $c[2], true, $amount)) return false;
  return true;
}

// Which window of an address's limits (as sv_address_ok counts them) refuses $amount more of
// `kind` now: 'hour', 'day', or '' when neither does; and the same of the site's caps (as
// sv_site_ok counts them). A refusal names the window that stopped it, and sv_window_seconds
// how long that window runs.
function sv_address_refusal($kind, $hourKey, $dayKey, $amount = 1) {
  $who = $kind . '|' . sv_client_key();
  if (!sv_throttle('address_flood', $who . '|day', sv_limit($dayKey), sv_limit('daySeconds'), false, $amount)) return 'day';
  if (!sv_throttle('address_flood', $who . '|hour', sv_limit($hourKey), sv_limit('hourSeconds'), false, $amount)) return 'hour';
  return '';
}
function sv_site_refusal($kind, $limitKey, $amount = 1, $dayKey = null) {
  if (!sv_throttle('site_flood', 'site|' . $kind . '|day', sv_limit($dayKey !== null ? $dayKey : $limitKey . 'Day'), sv_limit('daySeconds'), false, $amount)) return 'day';
  if (!sv_throttle('site_flood', 'site|' . $kind, sv_limit($limitKey), sv_limit('hourSeconds'), false, $amount)) return 'hour';
  return '';
}
function sv_window_seconds($window) {
  return $window === 'day' ? sv_limit('daySeconds') : sv_limit('hourSeconds');
}
// The visitor's words for a window a limit counts in ("in an hour", "in a day"), as a refusal
// names what was reached.
function sv_window_within($window) {
  return sv_text($window === 'day' ? 'WithinDay' : 'WithinHour');
}
// Sets Retry-After to $wait, the seconds until the limit that refused frees (as sv_admit_refusal
// or sv_flood_wait tell it), and answers the visitor's words for when to try again.
function sv_retry_after($wait) {
  $wait = max(1, (int)$wait);
  header('Retry-After: ' . $wait);
  return sv_when($wait);
}
// The stamp a shown form carries: when it was shown, signed for one script, so that a post can
// prove it took a person's time and a bot cannot make up its own. Handing one out costs the site
// nothing and stores nothing, so it is given to every view, however many come from one address:
// reading the site never spends what a later post needs. Empty only when the site has no secret
// to sign with (its saved folder cannot be written).
function sv_stamp($script) {
  static $given = array();
  if (isset($given[$script])) return $given[$script];
  $secret = sv_secret('visitors');
  if ($secret === '') return '';
  $now = (string)time();
  $nonce = bin2hex(random_bytes(8));
  return $given[$script] = $now . '-' . $nonce . '-' . hash_hmac('sha256', $script . '|' . $now . '|' . $nonce, $secret);
}
// What a form carries where the site could give it no stamp, so that its post can say why.
const SV_NO_STAMP = 'none';
// 'ok', or why the stamp is not fit: 'none' (the site could not give the form one), 'missing' (not the site's), 'early' (sent faster than a person fills a form) or 'stale'.
// Takes nothing.
function sv_stamp_fit($script, $posted) {
  if ($posted === SV_NO_STAMP) return 'none';
  if (!is_string($posted) || !preg_match('/^([0-9]{1,12})-([0-9a-f]{16})-([0-9a-f]{64})$/D', $posted, $m)) return 'missing';
  $secret = sv_secret('visitors');
  if ($secret === '' || !hash_equals(hash_hmac('sha256', $script . '|' . $m[1] . '|' . $m[2], $secret), $m[3])) return 'missing';
  $age = time() - (int)$m[1];
  if ($age < 0 || $age > sv_limit('stampSeconds')) return 'stale';
  if ($age < sv_limit('minSeconds')) return 'early';
  return 'ok';
}
// 'ok' when a fit stamp is taken now, or why not: a stamp verdict of sv_stamp_fit, or 'used'. A
// stamp is taken once: its use is kept until it would be stale anyway. Only sv_admit takes
// stamps, for posts within the limits, so the list of uses is bounded by the site's hourly caps
// and no visitor's post makes another visitor's stamp stale; the list's own bound, where the
// oldest use gives way and every stamp shown before it counts as stale, is only a last guard
// for caps raised far.
function sv_stamp_take($script, $posted) {
  $fit = sv_stamp_fit($script, $posted);
  if ($fit !== 'ok') return $fit;
  $shown = (int)explode('-', $posted)[0];
  $now = time();
  $used = hash('sha256', $script . '|' . $posted);
  $result = sv_update('stamps_used', array(), function (&$data) use ($used, $shown, $now) {
    $floor = isset($data['floor']) && is_int($data['floor']) ? $data['floor'] : 0;
    $list = isset($data['used']) && is_array($data['used']) ? $data['used'] : array();
    $oldest = $now - sv_limit('stampSeconds');
    foreach ($list as $k => $t) if (!is_int($t) || $t < $oldest) unset($list[$k]);
    if ($shown <= $floor) return 'stale';
    if (isset($list[$used])) return 'used';
    while (count($list) >= 5000) {
      asort($list);
      $floor = max($floor, reset($list));
      unset($list[key($list)]);
      if ($shown <= $floor) return 'stale';
    }
    $list[$used] = $shown;
    $data = array('floor' => $floor, 'used' => $list);
    return true;
  });
  return $result === true ? 'ok' : ($result === 'used' || $result === 'stale' ? $result : 'store');
}
// What sv_stamp_take would answer for the stamp now, taking nothing.
function sv_stamp_seen($script, $posted) {
  $fit = sv_stamp_fit($script, $posted);
  if ($fit !== 'ok') return $fit;
  $data = sv_read('stamps_used', array());
  $floor = isset($data['floor']) && is_int($data['floor']) ? $data['floor'] : 0;
  if ((int)explode('-', $posted)[0] <= $floor) return 'stale';
  return isset($data['used']) && is_array($data['used']) && isset($data['used'][hash('sha256', $script . '|' . $posted)]) ? 'used' : 'ok';
}
// The kinds of visitors' posts that cost the site something: the limits of one address in the
// hour and the day, and the site's cap (with its day twin, the key and "Day").
const SV_POST_KINDS = array(
  'form' => array('formPosts', 'formPostsDay', 'siteFormMails'),
  'order' => array('orderPosts', 'orderPostsDay', 'siteOrders'),
  'guestbook' => array('guestbookPosts', 'guestbookPostsDay', 'siteGuestbookEntries'),
  'comment' => array('commentPosts', 'commentPostsDay', 'siteBlogComments'),
);
// The one gate of a visitor's post that costs the site something (a mail, an order, an entry):
// the limits of the visitor's address and the site's caps of `kind` (one of SV_POST_KINDS), and,
// for a post that stores $bytes, the bytes one address may store in a day, are asked without
// counting, then the stamp is taken, then all are counted, under one lock, so that a refused post
// spends neither a stamp nor a count and parallel posts cannot pass a limit together. Answers
// 'ok', 'address' (the address's limit is reached), 'bytes' (the address stored as much as it
// may today), 'site' (the site's cap is reached), a stamp verdict ('none', 'missing', 'early',
// 'stale', 'used'), or 'store' when the counts cannot be kept.
//
// With $spend false nothing is taken nor counted: the verdict the post would get now, so that the
// cheap checks run before anything outside is asked for the post (the captcha's check).
function sv_admit($script, $posted, $kind, $bytes = 0, $spend = true) {
  if (!isset(SV_POST_KINDS[$kind])) return 'store';
  list($hourKey, $dayKey, $siteKey) = SV_POST_KINDS[$kind];
  $result = sv_locked('admit', function () use ($script, $posted, $kind, $hourKey, $dayKey, $siteKey, $bytes, $spend) {
    if (!sv_address_ok($kind, $hourKey, $dayKey, false)) return 'address';
    if ($bytes > 0 && !sv_address_ok('storeBytes', 'addressStoreBytes', 'addressStoreBytes', false, $bytes)) return 'bytes';
    if (!sv_site_ok($kind, $siteKey, false)) return 'site';
    if (!$spend) return sv_stamp_seen($script, $posted);
    $stamp = sv_stamp_take($script, $posted);
    if ($stamp !== 'ok') return $stamp;
    $counted = sv_address_ok($kind, $hourKey, $dayKey) && sv_site_ok($kind, $siteKey)
        && ($bytes <= 0 || sv_address_ok('storeBytes', 'addressStoreBytes', 'addressStoreBytes', true, $bytes));
    return $counted ? 'ok' : 'store';
  });
  return is_string($result) ? $result : 'store';
}
// Gives back what sv_admit counted for a post of `kind` that was not delivered (its entry could
// not be stored, the mail server was not reached), so that it spends none of the visitor's
// allowance nor the site's. A mail the server refused ($refused) was submitted by the owner's
// account all the same: it stays counted against the visitor's address, so that no visitor can
// have the site submit refused mail without end, and only the site's count is given back. The
// stamp stays taken: the page that asks to send again carries a new one.
function sv_admit_undo($kind, $bytes = 0, $refused = false) {
  if (!isset(SV_POST_KINDS[$kind])) return;
  list($hourKey, $dayKey, $siteKey) = SV_POST_KINDS[$kind];
  sv_locked('admit', function () use ($kind, $hourKey, $dayKey, $siteKey, $bytes, $refused) {
    if (!$refused) sv_address_ok($kind, $hourKey, $dayKey, true, -1);
    sv_site_ok($kind, $siteKey, true, -1);
    if ($bytes > 0 && !$refused) sv_address_ok('storeBytes', 'addressStoreBytes', 'addressStoreBytes', true, -$bytes);
    return true;
  });
}
// Which limit refused a post of `kind` that sv_admit answered 'address', 'bytes' (of a post that
// stores $bytes) or 'site' (`gate`): 'hour' or 'day', the one that frees last, and $wait the
// seconds until it frees, at least 1, so that a post sent again after $wait passes that limit.
// Counts nothing.
function sv_admit_refusal($kind, $gate, &$wait, $bytes = 0) {
  $wait = 1;
  if (!isset(SV_POST_KINDS[$kind])) return 'hour';
  $wait = 0;
  list($hourKey, $dayKey, $siteKey) = SV_POST_KINDS[$kind];
  $amount = 1;
  if ($gate === 'bytes') {
    $table = 'address_flood';
    $who = 'storeBytes|' . sv_client_key();
    $amount = max(1, (int)$bytes);
    $checks = array('hour' => array($who . '|hour', sv_limit('addressStoreBytes'), sv_limit('hourSeconds')),
                    'day' => array($who . '|day', sv_limit('addressStoreBytes'), sv_limit('daySeconds')));
  } elseif ($gate === 'site') {
    $table = 'site_flood';
    $checks = array('hour' => array('site|' . $kind, sv_limit($siteKey), sv_limit('hourSeconds')),
                    'day' => array('site|' . $kind . '|day', sv_limit($siteKey . 'Day'), sv_limit('daySeconds')));
  } else {
    $table = 'address_flood';
    $who = $kind . '|' . sv_client_key();
    $checks = array('hour' => array($who . '|hour', sv_limit($hourKey), sv_limit('hourSeconds')),
                    'day' => array($who . '|day', sv_limit($dayKey), sv_limit('daySeconds')));
  }
  $window = 'hour';
  foreach ($checks as $name => $c) {
    $free = sv_throttle_wait($table, $c[0], $c[1], $c[2], $amount);
    if ($free < 0) $free = $c[2];  // a limit of none: the whole window
    if ($free > $wait) { $window = $name; $wait = $free; }
  }
  $wait = max(1, $wait);
  return $window;
}
// Tells the site's owner of a condition (`kind`: a full budget, a store that cannot be written)
// at most once a day however many visitors meet it; $send mails and answers whether it went. The
// notice is the site's, not the visitor's who met the condition: where the script answers first
// (later.php), it is mailed once the visitor's page is finished, in one of the places of the
// site's own followers when one is free (once a day per kind, it needs no other bound). A notice
// that did not go is tried again on its own back-off (sv_tell_owner_once_now).
function sv_tell_owner_once($kind, $send) {
  if (function_exists('sv_after_answer') && !sv_answered()) {
    sv_after_answer(function ($step) use ($kind, $send) {
      if ($step === 'begin') {
        if (!sv_tell_owner_due($kind)) return false;
        $claim = sv_outside_claim('later', sv_limit('requestSeconds'));
        return $claim[0] === 'ok' ? $claim[1] : '';
      }
      try {
        sv_tell_owner_once_now($kind, $send);
      } finally {
        if ($step !== '') sv_outside_release('later', $step);
      }
    });
    return;
  }
  sv_tell_owner_once_now($kind, $send);
}
// The owner's one-time notices in 'owner_told': a kind told is the time it went (an integer);
// a kind whose notice did not go yet is array('tries' => the tries made, 'next' => when it is
// tried again), each try on the back-off of the site's open matters (`matterRetrySeconds`, doubled
// with each try up to `matterRetryMostSeconds`), noted before the try begins, so that a try whose
// request dies holds it too.
function sv_tell_owner_due($kind, $told = null) {
  if ($told === null) $told = sv_read('owner_told', array());
  $now = time();
  $at = isset($told[$kind]) ? $told[$kind] : null;
  if (is_int($at)) return $at <= $now - 86400 || $at > $now;
  if (!is_array($at) || !isset($at['next']) || !is_numeric($at['next'])) return true;
  // A clock set back holds no notice for longer than its own wait.
  $tries = isset($at['tries']) && is_int($at['tries']) ? max(1, $at['tries']) : 1;
  return $at['next'] <= $now || $at['next'] > $now + sv_backoff_wait($tries);
}
// The wait after the `tries`-th failed try of anything the site tries again on its own (an open
// matter, a notice to the owner): `matterRetrySeconds`, doubled with each try up to
// `matterRetryMostSeconds`.
function sv_backoff_wait($tries) {
  $base = sv_limit('matterRetrySeconds');
  $most = max($base, sv_limit('matterRetryMostSeconds'));
  return min($most, $base * pow(2, min(30, max(0, $tries - 1))));
}
function sv_tell_owner_once_now($kind, $send) {
  $due = sv_update('owner_told', array(), function (&$data) use ($kind) {
    if (!sv_tell_owner_due($kind, $data)) return 'told';
    $tries = isset($data[$kind]['tries']) && is_int($data[$kind]['tries']) ? $data[$kind]['tries'] + 1 : 1;
    $data[$kind] = array('tries' => $tries, 'next' => time() + sv_backoff_wait($tries));
    return true;
  });
  if ($due === true && $send()) {
    sv_update('owner_told', array(), function (&$data) use ($kind) { $data[$kind] = time(); return true; });
  }
}

// The visitors' files a form keeps, all forms together: names the form scripts make themselves.
const SV_UPLOAD_NAME = '/^[A-Za-z0-9_]{1,64}-[0-9a-f]{32}\.[a-z0-9]{1,10}$/';
// The windows of a form's file limits, as the form's script holds them ($limits: the build wrote
// them from the form's settings): name => who counts (the address or the form), the limit's key
// and its window's length.
function sv_upload_windows($script, $limits) {
  $address = 'upload|' . sv_client_key();
  $form = 'upload|' . $script;
  return array(
    'hour' => array($address . '|hour', (int)$limits['hour'], sv_limit('hourSeconds')),
    'day' => array($address . '|day', (int)$limits['day'], sv_limit('daySeconds')),
    'kept' => array($address . '|kept', (int)$limits['kept'], max(1, (int)$limits['keptSeconds'])),
    'siteHour' => array($form . '|hour', (int)$limits['siteHour'], sv_limit('hourSeconds')),
    'siteDay' => array($form . '|day', (int)$limits['siteDay'], sv_limit('daySeconds')),
  );
}
// The files kept now: [path => [bytes, modified]] of the form `script` (all forms: '').
function sv_upload_files($script) {
  $folder = sv_saved_folder();
  $files = array();
  if (!is_dir($folder)) return $files;
  foreach (scandir($folder) as $f) {
    if (!preg_match(SV_UPLOAD_NAME, $f) || ($script !== '' && strncmp($f, $script . '-', strlen($script) + 1) !== 0)) continue;
    $path = $folder . '/' . $f;
    if (is_file($path)) $files[$path] = array((int)@filesize($path), (int)@filemtime($path));
  }
  return $files;
}
// Why $bytes more of a form's files cannot be taken now, without counting anything: '' when they
// can, else the limit met ('hour', 'day' or 'kept' of the visitor's address; 'siteHour' or
// 'siteDay' of all visitors; 'room' of the form's kept files, 'siteRoom' of all forms' files),
// and $wait the seconds until it frees (0 when that cannot be told: the files stay until the
// owner deletes them). Of several limits met, the one that frees last is told.
function sv_upload_refusal($script, $bytes, $limits, $keepDays, &$wait) {
  $wait = 0;
  $why = '';
  foreach (sv_upload_windows($script, $limits) as $name => $w) {
    $free = sv_throttle_wait('upload_flood', $w[0], $w[1], $w[2], $bytes);
    if ($free === 0) continue;
    if ($free < 0) $free = $w[2];  // a limit smaller than the post: the whole window
    if ($why === '' || $free > $wait) { $why = $name; $wait = $free; }
  }
  if ($why !== '') return $why;
  // The room frees as the oldest files reach the end of their keep time.
  $own = sv_upload_files($script);
  $kept = 0;
  foreach ($own as $file) $kept += $file[0];
  if ($kept + $bytes > (int)$limits['room']) {
    $wait = 0;
    if ($keepDays > 0) {
      uasort($own, function ($a, $b) { return $a[1] - $b[1]; });
      $left = $kept + $bytes - (int)$limits['room'];
      foreach ($own as $file) {
        $left -= $file[0];
        if ($left <= 0) { $wait = max(1, $file[1] + $keepDays * 86400 - time()); break; }
      }
    }
    return 'room';
  }
  $all = 0;
  foreach (sv_upload_files('') as $file) $all += $file[0];
  if ($all + $bytes > sv_limit('siteUploadBytes')) return 'siteRoom';
  return '';
}
// Counts $bytes of a form's files that were kept in every window of its limits; a negative
// amount gives back what a post that was not delivered counted.
function sv_upload_count($script, $bytes, $limits) {
  $ok = true;
  foreach (sv_upload_windows($script, $limits) as $w) $ok = sv_throttle('upload_flood', $w[0], $w[1], $w[2], true, $bytes) && $ok;
  return $ok;
}

// A field people leave empty because they never see it; a bot that fills every field gives itself
// away.
function sv_trap_sprung() {
  return isset($_POST['svWebsite']) && (!is_string($_POST['svWebsite']) || $_POST['svWebsite'] !== '');
}

// The fields of a visitor's form that the script's own page writes: the trap, kept out of sight
// by its own style, and the stamp of when the form was shown.
function sv_visitor_fields($script) {
  return '<span class="formTrap" aria-hidden="true" style="position:absolute;left:-10000px;width:1px;height:1px;overflow:hidden;">'
    . '<input type="text" name="svWebsite" value="" tabindex="-1" autocomplete="off"></span>'
    . '<input type="hidden" name="svStamp" value="' . sv_html(sv_stamp($script) !== '' ? sv_stamp($script) : SV_NO_STAMP) . '">';
}
// Where the owner of a script that knows no mail address of theirs (the guestbook) finds what
// they are told: the server's PHP error log, which hosts show a site's owner.
function sv_log_to_owner($text) {
  return error_log("Solvanto site: " . str_replace(array("\r", "\n"), ' ', $text));
}

// A secret of the data source for signed links, made on first use; it never leaves the server.
function sv_secret($name) {
  static $known = array();
  if (isset($known[$name])) return $known[$name];
  $secret = '';
  sv_update($name . '_secret', array(), function (&$data) use (&$secret) {
    if (isset($data['key']) && is_string($data['key']) && strlen($data['key']) === 64) { $secret = $data['key']; return 'kept'; }
    $data['key'] = $secret = bin2hex(random_bytes(32));
    return true;
  });
  if ($secret !== '') $known[$name] = $secret;
  return $secret;
}

// The session of the owner's login: strict ids, cookies HttpOnly and SameSite.
function sv_session() {
  if (session_status() === PHP_SESSION_ACTIVE) return true;
  if (session_status() === PHP_SESSION_DISABLED || headers_sent()) return false;
  $https = sv_https();
  ini_set('session.use_strict_mode', '1');
  ini_set('session.use_only_cookies', '1');
  session_set_cookie_params(array('lifetime' => 0, 'path' => '/', 'secure' => $https, 'httponly' => true, 'samesite' => 'Lax'));
  return @session_start();
}
function sv_token() {
  if (session_status() !== PHP_SESSION_ACTIVE) return '';
  if (!isset($_SESSION['svToken']) || !is_string($_SESSION['svToken'])) $_SESSION['svToken'] = bin2hex(random_bytes(16));
  return $_SESSION['svToken'];
}
function sv_token_ok() {
  $posted = isset($_POST['token']) && is_string($_POST['token']) ? $_POST['token'] : '';
  $own = session_status() === PHP_SESSION_ACTIVE && isset($_SESSION['svToken']) && is_string($_SESSION['svToken']) ? $_SESSION['svToken'] : '';
  return $own !== '' && hash_equals($own, $posted);
}
function sv_is_admin($script) {
  return session_status() === PHP_SESSION_ACTIVE && isset($_SESSION['svAdmin'][$script]) && $_SESSION['svAdmin'][$script] === true;
}
// Logs the owner in when the password fits the build's hash; the session gets a new id.
function sv_login($script, $hash, $password) {
  if (!is_string($password) || $password === '' || strlen($password) > 4096 || $hash === '' || !password_verify($password, $hash)) return false;
  session_regenerate_id(true);
  $_SESSION['svAdmin'][$script] = true;
  $_SESSION['svToken'] = bin2hex(random_bytes(16));
  return true;
}
function sv_logout($script) {
  unset($_SESSION['svAdmin'][$script]);
  session_regenerate_id(true);
}

// A posted text: null when it is missing, not text, not UTF-8 or longer than $max characters.
function sv_posted($name, $max, $multiline) {
  if (!isset($_POST[$name])) return '';
  $value = $_POST[$name];
  if (!is_string($value) || strlen($value) > $max * 4 || !preg_match('//u', $value)) return null;
  if (preg_match_all('/./us', $value) > $max) return null;
  $value = str_replace("\0", '', $value);
  if (!$multiline) $value = preg_replace('/[\r\n\t]+/', ' ', $value);
  return str_replace(array("\r\n", "\r"), "\n", $value);
}

// The owner's entry HTML kept to an allow-list: every tag and attribute is written anew, text
// is escaped, and links and pictures keep only web, mail and relative addresses.
function sv_clean_html($html) {
  $allowed = array('p' => array('style'), 'div' => array('style'), 'br' => array(), 'b' => array(), 'strong' => array(),
    'i' => array(), 'em' => array(), 'u' => array(), 's' => array(), 'strike' => array(), 'ul' => array(), 'ol' => array(),
    'li' => array(), 'h2' => array(), 'h3' => array(), 'blockquote' => array(), 'span' => array(),
    'a' => array('href'), 'img' => array('src', 'alt', 'width', 'height'));
  $void = array('br' => true, 'img' => true);
  $text = function ($t) { return sv_html(html_entity_decode($t, ENT_QUOTES | ENT_HTML5, 'UTF-8')); };
  $out = '';
  $open = array();
  foreach (preg_split('/(<[^>]*>?)/', (string)$html, -1, PREG_SPLIT_DELIM_CAPTURE | PREG_SPLIT_NO_EMPTY) as $part) {
    if ($part[0] !== '<') { $out .= $text($part); continue; }
    if (!preg_match('#^<\s*(/?)\s*([a-zA-Z][a-zA-Z0-9]*)(.*?)/?>?$#sD', $part, $m)) { $out .= $text($part); continue; }
    $name = strtolower($m[2]);
    if (!isset($allowed[$name])) continue;
    if ($m[1] === '/') {
      $at = array_search($name, array_reverse($open, true), true);
      if ($at === false) continue;
      while (count($open) > $at) $out .= '</' . array_pop($open) . '>';
      continue;
    }
    $attributes = '';
    preg_match_all('/([a-zA-Z][a-zA-Z0-9-]*)\s*=\s*("([^"]*)"|\'([^\']*)\'|([^\s"\'>]+))/', $m[3], $pairs, PREG_SET_ORDER);
    foreach ($pairs as $pair) {
      $key = strtolower($pair[1]);
      if (!in_array($key, $allowed[$name], true)) continue;
      $value = html_entity_decode(isset($pair[5]) ? $pair[5] : (isset($pair[4]) && $pair[4] !== '' ? $pair[4] : $pair[3]), ENT_QUOTES | ENT_HTML5, 'UTF-8');
      $value = trim(preg_replace('/[\x00-\x20\x7f]+/', ' ', $value));
      if ($key === 'href' || $key === 'src') {
        $compact = str_replace(' ', '', $value);
        if (preg_match('/^([a-zA-Z][a-zA-Z0-9+.-]*):/', $compact, $scheme)
            && !in_array(strtolower($scheme[1]), $key === 'href' ? array('http', 'https', 'mailto') : array('http', 'https'), true)) continue;
        if (strncmp($compact, '//', 2) === 0 && $key === 'src') continue;
        $value = $compact;
      } elseif ($key === 'style') {
        if (!preg_match('/^text-align:\s*(left|center|right|justify);?$/iD', $value, $align)) continue;
        $value = 'text-align:' . strtolower($align[1]) . ';';
      } elseif ($key === 'width' || $key === 'height') {
        if (!preg_match('/^[0-9]{1,5}$/D', $value)) continue;
      }
      $attributes .= ' ' . $key . '="' . sv_html($value) . '"';
    }
    if ($name === 'img' && strpos($attributes, ' alt="') === false) $attributes .= ' alt=""';
    $out .= '<' . $name . $attributes . '>';
    if (!isset($void[$name])) $open[] = $name;
  }
  while (count($open) > 0) $out .= '</' . array_pop($open) . '>';
  return $out;
}

// An uploaded picture, checked by its content and written anew within the size bounds under a
// name of its own; null when it is no JPEG, PNG or GIF, too large or GD is missing.
function sv_store_picture($tmp, $prefix, $maxWidth, $maxHeight, $quality) {
  if (!function_exists('imagecreatetruecolor') || !is_string($tmp) || !is_uploaded_file($tmp)) return null;
  if (filesize($tmp) > 10485760) return null;
  $info = @getimagesize($tmp);
  if (!is_array($info) || $info[0] < 1 || $info[1] < 1 || $info[0] * $info[1] > 40000000) return null;
  switch ($info[2]) {
    case IMAGETYPE_JPEG: $source = @imagecreatefromjpeg($tmp); $ext = 'jpg'; break;
    case IMAGETYPE_PNG: $source = @imagecreatefrompng($tmp); $ext = 'png'; break;
    case IMAGETYPE_GIF: $source = @imagecreatefromgif($tmp); $ext = 'png'; break;
    default: return null;
  }
  if (!$source) return null;
  $scale = min(1.0, max(1, $maxWidth) / $info[0], max(1, $maxHeight) / $info[1]);
  $width = max(1, (int)round($info[0] * $scale));
  $height = max(1, (int)round($info[1] * $scale));
  $picture = imagecreatetruecolor($width, $height);
  if ($ext === 'png') {
    imagealphablending($picture, false);
    imagesavealpha($picture, true);
    imagefill($picture, 0, 0, imagecolorallocatealpha($picture, 0, 0, 0, 127));
  }
  imagecopyresampled($picture, $source, 0, 0, 0, 0, $width, $height, $info[0], $info[1]);
  if (!sv_prepare_saved()) return null;
  $file = $prefix . bin2hex(random_bytes(12)) . '.' . $ext;
  $path = sv_saved_folder() . '/' . $file;
  $ok = $ext === 'jpg' ? imagejpeg($picture, $path, max(1, min(100, (int)$quality))) : imagepng($picture, $path);
  if (!$ok) { @unlink($path); return null; }
  @chmod($path, 0644);
  return array('file' => $file, 'width' => $width, 'height' => $height);
}

// A visitor's request has one deadline in wall time (`requestSeconds` from its start), however
// many outside services it asks (the captcha check, the mail server, PayPal), under the 30 to 60
// seconds after which hosts end a PHP request and its answer is lost: each outside wait takes at
// most what is left of it, less a moment to write the page.
const SV_ANSWER_SECONDS = 1.0;
function sv_request_deadline($restart = false, $seconds = null) {
  static $deadline = null;
  if ($restart) $deadline = microtime(true) + max(1, $seconds !== null ? (float)$seconds : sv_limit('requestSeconds'));
  if ($deadline === null) {
    $now = microtime(true);
    $start = isset($_SERVER['REQUEST_TIME_FLOAT']) && is_numeric($_SERVER['REQUEST_TIME_FLOAT']) ? (float)$_SERVER['REQUEST_TIME_FLOAT'] : $now;
    // A start in the future or long past is no start this request had.
    if ($start > $now || $start < $now - 3600) $start = $now;
    $deadline = $start + max(1, sv_limit('requestSeconds'));
  }
  return $deadline;
}
// The seconds an outside wait of at most $most seconds may take now.
function sv_outside_seconds($most) {
  return min((float)$most, sv_request_deadline() - SV_ANSWER_SECONDS - microtime(true));
}

// Each outside service is waited on by at most a few requests at once (`captchaAtOnce`,
// `mailAtOnce`, `paypalAtOnce`), and all of them together by at most `outsideAtOnce`, so that a
// service that answers slowly or not at all holds a few of the server's workers and every other
// page is served; any other request is answered at once, with the seconds until a wait must have
// ended. A visitor's address (as the limits count visitors) holds at most one of those waits at a
// time, whatever the service: one address sending request after request waits on one place, and
// the others stay for the visitors of every other address. The waits are noted in one small file,
// under its lock for the decision alone, each with its end and a keyed hash of its address: every
// wait is bounded in wall time, so a note past its end and a margin (for the name lookup, which
// the system's resolver bounds) is one whose request was killed, and is dropped.
const SV_OUTSIDE_STORE = 'outside_waits';
const SV_OUTSIDE_MARGIN = 2;
const SV_OUTSIDE_SERVICES = array('captcha' => 'captchaAtOnce', 'mail' => 'mailAtOnce', 'paypal' => 'paypalAtOnce',
                                  'later' => 'mattersAtOnce');

// Claims a wait of at most $most seconds on `service`: array('ok', id, seconds the wait may
// take), array('busy', seconds until a wait of the service ends), or array('late', 1) when the
// request has too little time left to wait at all (a new request has its own).
function sv_outside_claim($service, $most) {
  $seconds = sv_outside_seconds($most);
  if ($seconds < 1 || !isset(SV_OUTSIDE_SERVICES[$service])) return array('late', 1);
  $id = bin2hex(random_bytes(8));
  $secret = sv_secret('visitors');
  if ($secret === '') return array('busy', 60);
  $who = substr(hash_hmac('sha256', 'outside|' . sv_client_key(), $secret), 0, 16);
  $claim = array('busy', 60);
  $stored = sv_update(SV_OUTSIDE_STORE, array(), function (&$waits) use ($service, $seconds, $id, $who, &$claim) {
    $now = microtime(true);
    $all = array();
    $mine = array();
    $own = array();
    foreach ($waits as $key => $end) {
      $parts = explode('|', (string)$key, 3);
      if (!is_numeric($end) || $end < $now - SV_OUTSIDE_MARGIN || $end > $now + 3600 || count($parts) !== 3) {
        unset($waits[$key]);
        continue;
      }
      // The site's own followers of its open matters (after their pages) wait apart from the
      // visitors: they take none of the visitors' places, and only their own bound holds them.
      if (($parts[0] === 'later') !== ($service === 'later')) continue;
      $all[] = (float)$end;
      if ($parts[0] === $service) $mine[] = (float)$end;
      if ($parts[2] === $who) $own[] = (float)$end;
    }
    $full = array();
    if ($service === 'later') $full = count($mine) >= max(1, sv_limit('mattersAtOnce')) ? $mine : array();
    elseif (count($own) > 0) $full = $own;
    elseif (count($mine) >= max(1, sv_limit(SV_OUTSIDE_SERVICES[$service]))) $full = $mine;
    elseif (count($all) >= max(1, sv_limit('outsideAtOnce'))) $full = $all;
    if (count($full) > 0) {
      $claim = array('busy', max(1, (int)ceil(min($full) + SV_OUTSIDE_MARGIN - $now)));
      return true;
    }
    $waits[$service . '|' . $id . '|' . $who] = $now + $seconds;
    $claim = array('ok', $id . '|' . $who, $seconds);
    return true;
  });
  return $stored === true ? $claim : array('busy', 60);
}
function sv_outside_release($service, $id) {
  sv_update(SV_OUTSIDE_STORE, array(), function (&$waits) use ($service, $id) {
    if (!isset($waits[$service . '|' . $id])) return 'unchanged';
    unset($waits[$service . '|' . $id]);
    return true;
  });
}
// Waits on `service` for at most $most seconds (and what is left of the request's deadline):
// answers what $work, given the seconds it may take, answers; or null when the service was not
// asked, with $refusal array('busy' or 'late', the seconds after which to ask again), which
// sv_outside_refusal also keeps for the rest of the request.
function sv_outside($service, $most, $work, &$refusal = null) {
  $refusal = null;
  // After the page, the request follows the site's matters in a follower's place of its own
  // (sv_matters_follower), which bounds it: it takes no visitor's place.
  if (function_exists('sv_answered') && sv_answered()) {
    $seconds = sv_outside_seconds($most);
    if ($seconds >= 1) return $work($seconds);
    $refusal = array('late', 1);
    sv_outside_refusal($refusal);
    return null;
  }
  if (!sv_prepare_saved()) return sv_outside_unkept($service, $most, $work, $refusal);
  $claim = sv_outside_claim($service, $most);
  if ($claim[0] !== 'ok') {
    $refusal = $claim;
    sv_outside_refusal($claim);
    return null;
  }
  try {
    return $work($claim[2]);
  } finally {
    sv_outside_release($service, $claim[1]);
  }
}
// sv_outside where the saved folder cannot be written, so that no wait can be noted there: the
// site then waits on one outside service at a time, held by a lock in the system's temporary
// folder (which the system frees with a killed worker), so that the owner can still be mailed
// that the site cannot store (sv_cannot_store_page) within the same bounds.
function sv_outside_unkept($service, $most, $work, &$refusal) {
  $seconds = sv_outside_seconds($most);
  $lock = $seconds >= 1 && isset(SV_OUTSIDE_SERVICES[$service])
      ? @fopen(rtrim(sys_get_temp_dir(), '/') . '/solvanto-outside-' . md5(sv_saved_folder()), 'c') : false;
  if (!$lock || !flock($lock, LOCK_EX | LOCK_NB)) {
    if ($lock) fclose($lock);
    $refusal = $seconds >= 1 ? array('busy', (int)ceil($seconds) + SV_OUTSIDE_MARGIN) : array('late', 1);
    sv_outside_refusal($refusal);
    return null;
  }
  try {
    return $work($seconds);
  } finally {
    flock($lock, LOCK_UN);
    fclose($lock);
  }
}
// The last refusal of sv_outside in this request, or null; with $set, notes it.
function sv_outside_refusal($set = null) {
  static $last = null;
  if ($set !== null) $last = $set;
  return $last;
}
// The words for a visitor whose request found an outside service busy: when to send again, with
// Retry-After set to it.
function sv_outside_busy_text($refusal) {
  return sv_text('ServiceBusy', sv_retry_after(is_array($refusal) && isset($refusal[1]) ? $refusal[1] : 60));
}

// Whether reCAPTCHA's service confirms the visitor's answer, asked within 10 seconds in all.
// $busy gets the seconds after which to ask again when the service was not asked (as many
// requests wait on it as may), else 0; $judged whether the service gave its verdict on the answer.
function sv_verify_captcha($url, $secret, $answer, &$busy = null, &$judged = null) {
  $busy = 0;
  $judged = false;
  if (!is_string($answer) || $answer === '' || strlen($answer) > 4000) return false;
  require_once __DIR__ . '/http.php';
  $reply = sv_outside('captcha', 10, function ($seconds) use ($url, $secret, $answer) {
    return sv_http_fetch($url, $seconds, 'POST', array('Content-Type: application/x-www-form-urlencoded'),
                         http_build_query(array('secret' => $secret, 'response' => $answer)), 65536);
  }, $refusal);
  if ($refusal !== null) {
    $busy = max(1, (int)$refusal[1]);
    return false;
  }
  if (!is_array($reply) || $reply[0] !== 200) return false;
  $data = json_decode($reply[2], true);
  $judged = is_array($data) && isset($data['success']) && is_bool($data['success']);
  return is_array($data) && isset($data['success']) && $data['success'] === true;
}

// The captcha's check of a visitor's post that sv_admit lets through (asked with $spend false, so
// that nothing is spent yet): 'ok' when the service confirms the answer (the caller then admits
// the post); 'busy' when the service was not asked ($busy the seconds after which to ask again);
// 'wrong' when it does not confirm it. An answer the service judged wrong takes the post's stamp
// and counts against the visitor's address as a post of `kind` (the site's cap and the bytes
// stored given back, as nothing was kept), so that one address trying answer after answer asks
// the service once a stamp and no more often than it may post; an answer the service was not
// asked about (none given, the service unreachable) spends nothing. Or the verdict of sv_admit
// when another post took the stamp or the address's allowance meanwhile.
function sv_captcha_check($script, $posted, $kind, $bytes, $url, $secret, $answer, &$busy = null) {
  if (sv_verify_captcha($url, $secret, $answer, $busy, $judged)) return 'ok';
  if ($busy > 0) return 'busy';
  if (!$judged) return 'wrong';
  $spent = sv_admit($script, $posted, $kind, $bytes);
  if ($spent !== 'ok') return $spent;
  list(, , $siteKey) = SV_POST_KINDS[$kind];
  sv_locked('admit', function () use ($kind, $siteKey, $bytes) {
    sv_site_ok($kind, $siteKey, true, -1);
    if ($bytes > 0) sv_address_ok('storeBytes', 'addressStoreBytes', 'addressStoreBytes', true, -$bytes);
    return true;
  });
  return 'wrong';
}

// UTF-8 markup with every character beyond ASCII as a numeric reference, for a page in another
// encoding.
function sv_ascii_html($html) {
  return preg_replace_callback('/[\x{80}-\x{10FFFF}]/u', function ($m) {
    $c = $m[0];
    $b = array_map('ord', str_split($c));
    switch (count($b)) {
      case 2: $point = (($b[0] & 0x1F) << 6) | ($b[1] & 0x3F); break;
      case 3: $point = (($b[0] & 0x0F) << 12) | (($b[1] & 0x3F) << 6) | ($b[2] & 0x3F); break;
      default: $point = (($b[0] & 0x07) << 18) | (($b[1] & 0x3F) << 12) | (($b[2] & 0x3F) << 6) | ($b[3] & 0x3F);
    }
    return '&#' . $point . ';';
  }, (string)$html);
}

// A small page of its own for a script requested directly: the site's heading when the script
// knows it, a message, what the visitor may do again ($again: markup the caller made safe, such
// as their form with what they typed) and the way back.
function sv_message_page($status, $charset, $message, $back, $backText, $again = '', $heading = '') {
  http_response_code($status);
  header('Content-Type: text/html; charset=' . $charset);
  header('X-Content-Type-Options: nosniff');
  header('Cache-Control: no-store');
  echo "<!DOCTYPE html>\n<html lang=\"" . sv_html(sv_lang()) . "\">\n<head>\n<meta charset=\"" . sv_html($charset) . "\">\n<title>" . sv_html($message) . "</title>\n</head>\n<body>\n";
  if ($heading !== '') echo '<h1>' . sv_html($heading) . "</h1>\n";
  echo '<p>' . sv_html($message) . "</p>\n" . $again;
  if ($back !== '') echo '<p><a href="' . sv_html($back) . '">' . sv_html($backText) . "</a></p>\n";
  echo "</body>\n</html>\n";
}
// The way back from a script's own page: the page the visitor came from when the Referer names a
// page of the site's own address `site` (which the build wrote in), by its path only, so that no
// answer ever links elsewhere; else `start`, the start page's address from the script. The
// script's own page, which shows its form again, leads to the start page too.
function sv_back_address($site, $start) {
  $referer = isset($_SERVER['HTTP_REFERER']) && is_string($_SERVER['HTTP_REFERER']) ? $_SERVER['HTTP_REFERER'] : '';
  if ($referer === '' || strlen($referer) > 2000 || preg_match('/[\x00-\x20\x7f\\\\]/', $referer)) return $start;
  $own = parse_url((string)$site);
  $from = parse_url($referer);
  if (!is_array($own) || !is_array($from) || !isset($own['scheme'], $own['host'], $from['scheme'], $from['host'], $from['path'])
      || isset($from['user']) || isset($from['pass'])) return $start;
  $port = function ($parts) {
    $scheme = strtolower($parts['scheme']);
    $default = $scheme === 'https' ? 443 : ($scheme === 'http' ? 80 : -1);
    return isset($parts['port']) && (int)$parts['port'] !== $default ? (int)$parts['port'] : 0;
  };
  if (!preg_match('/^https?$/iD', $own['scheme']) || !preg_match('/^https?$/iD', $from['scheme'])
      || strcasecmp($own['host'], $from['host']) !== 0 || $port($own) !== $port($from)) return $start;
  $folder = rtrim(isset($own['path']) ? $own['path'] : '', '/') . '/';
  $path = $from['path'];
  $self = isset($_SERVER['SCRIPT_NAME']) ? (string)$_SERVER['SCRIPT_NAME'] : '';
  if (strncmp($path, $folder, strlen($folder)) !== 0 || strpos($path, '//') !== false
      || preg_match('#/\.\.?(/|$)#', $path) || $path === $self) return $start;
  return $path;
}
// The path of an absolute address, for going back to the page after a post on any host.
function sv_path_of($address) {
  $path = parse_url((string)$address, PHP_URL_PATH);
  return is_string($path) && $path !== '' && $path[0] === '/' ? $path : '/';
}
function sv_base64url($bytes) {
  return rtrim(strtr(base64_encode($bytes), '+/', '-_'), '=');
}
function sv_unbase64url($text) {
  if (!is_string($text) || strlen($text) > 400 || !preg_match('/^[A-Za-z0-9_-]*$/D', $text)) return false;
  return base64_decode(strtr($text, '-_', '+/'), true);
}
