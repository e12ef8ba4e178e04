<?php
// Mail sending shared by the site's scripts (forms, blog newsletter): address and header checks
// and a small SMTP client. Nothing a visitor posts reaches a header unchecked; the SMTP password
// only goes over TLS with a checked certificate, or to this machine.
if (isset($_SERVER['SCRIPT_FILENAME']) && realpath((string)$_SERVER['SCRIPT_FILENAME']) === __FILE__) {
  http_response_code(404);
  exit;
}
function sv_one_line($text) {
  return !preg_match('/[\r\n\0]/', $text);
}
function sv_is_address($text) {
  return is_string($text) && strlen($text) <= 254 && sv_one_line($text) && filter_var($text, FILTER_VALIDATE_EMAIL) !== false;
}
// A text as UTF-8: a text that is not UTF-8 comes from a Latin-1 site or page.
function sv_utf8($text) {
  if (preg_match('//u', $text)) return $text;
  return preg_replace_callback('/[\x80-\xFF]/', function ($c) {
    $b = ord($c[0]);
    return chr(0xC0 | ($b >> 6)) . chr(0x80 | ($b & 0x3F));
  }, $text);
}
// A header value as RFC 2047 words when it is not plain ASCII.
function sv_header_text($text) {
  $text = sv_utf8(preg_replace('/[\r\n\0]+/', ' ', (string)$text));
  if (!preg_match('/[^\x20-\x7e]/', $text)) return $text;
  // Each encoded word holds whole characters: a word that ends inside one decodes to garbage.
  $words = array();
  $chunk = '';
  preg_match_all('/./us', $text, $chars);
  foreach ($chars[0] as $c) {
    if (strlen($chunk) + strlen($c) > 45) { $words[] = '=?UTF-8?B?' . base64_encode($chunk) . '?='; $chunk = ''; }
    $chunk .= $c;
  }
  if ($chunk !== '') $words[] = '=?UTF-8?B?' . base64_encode($chunk) . '?=';
  return implode("\r\n ", $words);
}

// One SMTP conversation has one deadline in wall time (SV_SMTP_SECONDS from its start), however
// slowly the server sends: the visitor waits on it. The socket is read without blocking, so that
// a server dribbling a byte now and then cannot outlast the deadline as it would each read's own
// time-out.
const SV_SMTP_SECONDS = 12;
function sv_smtp_line(&$smtp, $line) {
  $data = $line . "\r\n";
  while ($data !== '') {
    if (!sv_http_wait($smtp['socket'], false, $smtp['deadline'])) return false;
    $sent = @fwrite($smtp['socket'], $data);
    if ($sent === false || ($sent === 0 && feof($smtp['socket']))) return false;
    $data = (string)substr($data, $sent);
  }
  return true;
}
// The server's whole reply (its lines up to the one without "-" after the code); empty when none
// came before the deadline.
function sv_smtp_reply(&$smtp) {
  $reply = '';
  while (true) {
    while (($end = strpos($smtp['buffer'], "\n")) !== false) {
      $line = substr($smtp['buffer'], 0, $end + 1);
      $smtp['buffer'] = (string)substr($smtp['buffer'], $end + 1);
      $reply .= $line;
      if (strlen($line) < 4 || $line[3] !== '-') return $reply;
    }
    if (strlen($smtp['buffer']) > 65536 || !sv_http_wait($smtp['socket'], true, $smtp['deadline'])) return '';
    $chunk = @fread($smtp['socket'], 65536);
    if ($chunk === false || ($chunk === '' && feof($smtp['socket']))) return '';
    $smtp['buffer'] .= $chunk;
  }
}
function sv_smtp_ok($reply, $code) {
  return strncmp($reply, $code, 3) === 0;
}
// Turns TLS on over the conversation's socket before its deadline.
function sv_smtp_tls(&$smtp) {
  while (true) {
    $done = @stream_socket_enable_crypto($smtp['socket'], true, STREAM_CRYPTO_METHOD_TLS_CLIENT);
    if ($done === true) return true;
    if ($done === false || !sv_http_wait($smtp['socket'], true, $smtp['deadline'])) return false;
  }
}
// Sends by SMTP; the password only goes over TLS with a checked certificate, or to this machine.
// "ssl://host" or "tls://host", or port 465, speak TLS from the first byte; any other server is
// asked for STARTTLS when it offers it. The conversation waits as one of the few that may wait on
// the mail server at once, within SV_SMTP_SECONDS and what is left of the visitor's request.
// When nothing went, $why tells why: 'refused' (the server refused this mail for good, a 5xx to
// its sender, its address or its content: the owner's account submitted it), 'full' (the server
// had no room for it: 452 or 552, a full mailbox or a full server, which no visitor caused),
// 'busy' (the server was not asked: as many requests wait on it as may; sv_outside_refusal says
// when to ask again) or 'unreached' (the mail did not reach a verdict: no connection, no TLS, no
// login, a greeting refused, no answer in time, or a temporary 4xx such as greylisting's 451,
// which asks for the same mail again later). `most` (seconds) bounds the conversation more
// tightly where a page need not wait on it.
function sv_smtp_send($server, $user, $password, $from, $to, $headers, $body, &$why = null, $most = SV_SMTP_SECONDS) {
  require_once __DIR__ . '/http.php';
  require_once __DIR__ . '/store.php';
  $why = 'unreached';
  $sent = sv_outside('mail', min(SV_SMTP_SECONDS, max(1, $most)), function ($seconds) use ($server, $user, $password, $from, $to, $headers, $body, &$why) {
    return sv_smtp_session($server, $user, $password, $from, $to, $headers, $body, $seconds, $why);
  }, $refusal);
  if ($refusal !== null) {
    $why = 'busy';
    return false;
  }
  if ($sent === true) $why = '';
  return $sent === true;
}
// One conversation within $seconds, as sv_smtp_send holds it; the owner's own sending (the blog's
// newsletter, one conversation after another) holds it directly.
function sv_smtp_session($server, $user, $password, $from, $to, $headers, $body, $seconds, &$why) {
  require_once __DIR__ . '/http.php';
  $why = 'unreached';
  $deadline = microtime(true) + $seconds;
  $host = trim($server);
  $implicit = false;
  if (preg_match('#^(ssl|tls)://(.+)$#iD', $host, $m)) { $implicit = true; $host = $m[2]; }
  $port = $implicit ? 465 : 587;
  if (preg_match('/^(.+):(\d{1,5})$/D', $host, $m)) { $host = $m[1]; $port = (int)$m[2]; }
  $implicit = $implicit || $port === 465;
  $context = stream_context_create(array('ssl' => array('verify_peer' => true, 'verify_peer_name' => true,
                                                        'peer_name' => trim($host, '[]'))));
  $socket = @stream_socket_client('tcp://' . $host . ':' . $port, $errno, $errstr, max(0.01, $deadline - microtime(true)),
                                  STREAM_CLIENT_CONNECT | STREAM_CLIENT_ASYNC_CONNECT, $context);
  if (!$socket) return false;
  stream_set_blocking($socket, false);
  $smtp = array('socket' => $socket, 'buffer' => '', 'deadline' => $deadline);
  try {
    return sv_smtp_conversation($smtp, $implicit, $host, $user, $password, $from, $to, $headers, $body, $why);
  } finally {
    fclose($socket);
  }
}
function sv_smtp_conversation(&$smtp, $implicit, $host, $user, $password, $from, $to, $headers, $body, &$why) {
  if (!sv_http_wait($smtp['socket'], false, $smtp['deadline'])) return false;
  if ($implicit && !sv_smtp_tls($smtp)) return false;
  if (!sv_smtp_ok(sv_smtp_reply($smtp), '220')) return false;
  $me = 'localhost';
  if (!sv_smtp_line($smtp, 'EHLO ' . $me)) return false;
  $ehlo = sv_smtp_reply($smtp);
  if (!sv_smtp_ok($ehlo, '250')) return false;
  $tls = $implicit;
  if (!$tls && stripos($ehlo, 'STARTTLS') !== false) {
    if (!sv_smtp_line($smtp, 'STARTTLS') || !sv_smtp_ok(sv_smtp_reply($smtp), '220')) return false;
    if (!sv_smtp_tls($smtp)) return false;
    $tls = true;
    if (!sv_smtp_line($smtp, 'EHLO ' . $me)) return false;
    $ehlo = sv_smtp_reply($smtp);
    if (!sv_smtp_ok($ehlo, '250')) return false;
  }
  if ($user !== '') {
    $local = in_array(strtolower($host), array('localhost', '127.0.0.1', '::1', '[::1]'), true);
    if (!$tls && !$local) return false;
    // PLAIN where the server offers it (some offer nothing else), else LOGIN.
    $plain = preg_match('/^250[ -]AUTH[ =][^\r\n]*\bPLAIN\b/mi', $ehlo) === 1;
    if ($plain) {
      if (!sv_smtp_line($smtp, 'AUTH PLAIN ' . base64_encode("\0" . $user . "\0" . $password))) return false;
    } else {
      if (!sv_smtp_line($smtp, 'AUTH LOGIN') || !sv_smtp_ok(sv_smtp_reply($smtp), '334')) return false;
      if (!sv_smtp_line($smtp, base64_encode($user)) || !sv_smtp_ok(sv_smtp_reply($smtp), '334')) return false;
      if (!sv_smtp_line($smtp, base64_encode($password))) return false;
    }
    if (!sv_smtp_ok(sv_smtp_reply($smtp), '235')) return false;
  }
  // From here on, a 5xx is the server's refusal of this mail; a 4xx only puts it off.
  $refused = function ($reply) use (&$why) {
    $why = sv_smtp_verdict($reply);
    return false;
  };
  if (!sv_smtp_line($smtp, 'MAIL FROM:<' . $from . '>')) return false;
  $reply = sv_smtp_reply($smtp);
  if (!sv_smtp_ok($reply, '250')) return $refused($reply);
  if (!sv_smtp_line($smtp, 'RCPT TO:<' . $to . '>')) return false;
  $accepted = sv_smtp_reply($smtp);
  if (!sv_smtp_ok($accepted, '250') && !sv_smtp_ok($accepted, '251')) return $refused($accepted);
  if (!sv_smtp_line($smtp, 'DATA')) return false;
  $reply = sv_smtp_reply($smtp);
  if (!sv_smtp_ok($reply, '354')) return $refused($reply);
  $data = $headers . "\r\n\r\n" . preg_replace('/(^|\r\n)\./', '$1..', $body);
  if (!sv_smtp_line($smtp, $data . "\r\n.")) return false;
  $reply = sv_smtp_reply($smtp);
  $ok = sv_smtp_ok($reply, '250');
  if (!$ok) $refused($reply);
  sv_smtp_line($smtp, 'QUIT');
  return $ok;
}
// What an answer other than acceptance, after the login, says of the mail: 'full' (452, 552),
// 'refused' (any other 5xx: this mail is not taken, however often it is sent) or 'unreached'
// (a 4xx or no answer: the server puts it off, and the same mail may go later).
function sv_smtp_verdict($reply) {
  if (preg_match('/^(452|552)/', $reply)) return 'full';
  if (preg_match('/^5\d\d/', $reply)) return 'refused';
  return 'unreached';
}
