<?php
// Login of a password-protected page. The page requires this file before any output, after setting:
//   $passwordProtectionPassword  one bcrypt hash (a single password), or an array of
//                                array(user name, bcrypt hash) pairs (a list of users)
//   $passwordProtectionPlaceholderUsername, $passwordProtectionPlaceholderPassword,
//   $passwordProtectionCaption, $passwordProtectionOkButton, $passwordProtectionCancelButton
//                                texts of the login box ("" for the Cancel text: no Cancel button)
//   $passwordProtectionPath      the address of this folder as seen from the page
//   $passwordProtectionError     markup of the mark shown before the caption after a failed try
//   $passwordProtectionBoxClass  the site stylesheet's class of the login box
//   $passwordProtectionBackLink  the text of the link back to the site's start page ("": none)
//
// A visitor who is logged in to this protection gets no output from here and the page follows.
// Anyone else gets a complete login page and the run ends, so the page's content is never sent.
//
// A login holds for the browser session, in PHP's session, under a key made of this folder and the
// protection's hashes: the pages of one protection share it, another protection (other hashes,
// since the salts differ) or another site on the same server (another folder) does not open with
// it, and a changed password or user list asks everyone to log in again.
//
// Everything runs inside one function, so that nothing here clashes with names of the page.

(function ($hashes, $placeholderUser, $placeholderPassword, $path, $caption, $okText, $cancelText, $errorMark,
           $boxClass, $backText) {
  $fieldUser = 'solvantoLoginUser';
  $fieldPassword = 'solvantoLoginPassword';
  $fieldOk = 'solvantoLoginOk';
  $fieldCancel = 'solvantoLoginCancel';

  $isList = is_array($hashes);
  $entries = array();
  if ($isList) {
    foreach ($hashes as $entry) {
      if (is_array($entry) && isset($entry[0], $entry[1]) && is_string($entry[0]) && is_string($entry[1]))
        $entries[] = array($entry[0], $entry[1]);
    }
  } elseif (is_string($hashes)) {
    $entries[] = array('', $hashes);
  }
  $key = hash('sha256', __DIR__ . "\n" . ($isList ? 'list' : 'single') . "\n" . serialize($entries));

  // The page file's own language and character set, for the login page and for the texts above,
  // which reach us in the page file's encoding.
  $pageFile = get_included_files()[0];
  $head = is_readable($pageFile) ? (string)@file_get_contents($pageFile, false, null, 0, 1 << 20) : '';
  $language = preg_match('/<html\b[^>]*?\blang="([A-Za-z0-9-]{1,35})"/i', $head, $m) ? $m[1] : '';
  // A page that names no language of its own is in the site's.
  if ($language === '' && is_file(dirname(__DIR__) . '/serverKit/texts.php')) {
    require_once dirname(__DIR__) . '/serverKit/texts.php';
    $language = sv_lang();
  }
  $latin1 = preg_match('/<meta\b[^>]*charset=["\']?(iso-8859-1|latin1|windows-1252)\b/i', $head) === 1;
  $charset = $latin1 ? 'ISO-8859-1' : 'UTF-8';
  // The form always posts UTF-8 (the hashes are made from UTF-8 passwords); user names of a
  // Latin-1 page are brought to UTF-8 before they are compared.
  $toUtf8 = function ($text) use ($latin1) {
    if (!$latin1) return $text;
    return preg_replace_callback('/[\x80-\xFF]/', function ($c) {
      $b = ord($c[0]);
      return chr(0xC0 | ($b >> 6)) . chr(0x80 | ($b & 0x3F));
    }, $text);
  };
  // The site's texts are UTF-8; a Latin-1 page shows them in its own character set.
  $toPage = function ($text) use ($latin1) {
    if (!$latin1) return $text;
    return preg_replace_callback('/[\xC2-\xC3][\x80-\xBF]|[\xC4-\xF4][\x80-\xBF]+/', function ($c) {
      return strlen($c[0]) === 2 && ord($c[0][0]) <= 0xC3 ? chr(((ord($c[0][0]) & 0x03) << 6) | (ord($c[0][1]) & 0x3F)) : '?';
    }, $text);
  };
  $html = function ($text) use ($charset) {
    return htmlspecialchars(is_string($text) ? $text : '', ENT_QUOTES | ENT_SUBSTITUTE, $charset);
  };

  require_once dirname(__DIR__) . '/serverKit/https.php';
  $https = sv_https();

  $sessionOpen = session_status() === PHP_SESSION_ACTIVE;
  if (!$sessionOpen && session_status() === PHP_SESSION_NONE && !headers_sent()) {
    // Strict mode: a session id that the server did not hand out is replaced, not adopted.
    ini_set('session.use_strict_mode', '1');
    ini_set('session.use_only_cookies', '1');
    session_set_cookie_params(array('lifetime' => 0, 'path' => '/', 'secure' => $https, 'httponly' => true,
      'samesite' => 'Lax'));
    $sessionOpen = @session_start();
  }
  // Without a session no login can be kept: the login page is all anyone gets.
  $loggedIn = function () use ($sessionOpen, $key) {
    return $sessionOpen && isset($_SESSION['solvantoPasswordProtection'][$key]);
  };
  if ($loggedIn()) return;

  // The folder's address is a relative one from the page; the site's start page is the folder
  // two levels above it (the support folder lies in the site's root folder).
  $folder = rtrim(is_string($path) ? $path : '', '/');
  $folder = $folder === '' ? '.' : $folder;
  $start = $folder . '/../../';

  $failed = false;
  $notice = '';
  if (isset($_SERVER['REQUEST_METHOD']) && $_SERVER['REQUEST_METHOD'] === 'POST') {
    if (isset($_POST[$fieldCancel]) && is_string($cancelText) && $cancelText !== '') {
      if (!headers_sent()) {
        header('Location: ' . $start, true, 303);
        exit;
      }
    } elseif (isset($_POST[$fieldOk])) {
      $user = isset($_POST[$fieldUser]) && is_string($_POST[$fieldUser]) ? $_POST[$fieldUser] : '';
      $password = isset($_POST[$fieldPassword]) && is_string($_POST[$fieldPassword]) ? $_POST[$fieldPassword] : '';
      $accepted = false;
      // After a few wrong passwords from one address the next tries wait, so that nobody can guess
      // their way through a list; the site's shared limits keep the count.
      $kit = dirname(__DIR__) . '/serverKit/store.php';
      $limited = is_file($kit);
      if ($limited) require_once $kit;
      if ($limited && !sv_prepare_saved()) {
        // Wrong tries cannot be counted: nobody is let in by guessing, and the visitor learns why.
        if (!headers_sent()) sv_cannot_store_page($charset, '', '');
        exit;
      }
      $throttled = $limited && !sv_flood_ok('login', $key, sv_limit('loginTries'), sv_limit('loginWindow'), false);
      if ($throttled) {
        // The wait is the one until the count lets this address try again.
        $wait = sv_flood_wait('login', $key, sv_limit('loginTries'), sv_limit('loginWindow'));
        if (!headers_sent()) {
          http_response_code(429);
          header('Retry-After: ' . $wait);
        }
        if (sv_text('LoginTries') !== 'LoginTries') $notice = sv_text('LoginTries', sv_when($wait));
        $failed = true;
      }
      // Empty passwords never open a page, nor does a password whose NUL byte would make bcrypt
      // read only the part before it.
      elseif ($password !== '' && strpos($password, "\0") === false) {
        foreach ($entries as $entry) {
          $nameMatches = $isList ? hash_equals($toUtf8($entry[0]), $user) : true;
          if ($nameMatches && $entry[1] !== '' && password_verify($password, $entry[1])) $accepted = true;
        }
      }
      if ($accepted) {
        // Where the server keeps no sessions, the right password still shows the page, this once.
        if (!$sessionOpen) return;
        // A new session id at login, so that an id known before the login is worth nothing after.
        session_regenerate_id(true);
        $_SESSION['solvantoPasswordProtection'][$key] = $isList ? $user : true;
        // Back to the page by a plain request, so that reloading it does not post the form again.
        $uri = isset($_SERVER['REQUEST_URI']) ? (string)$_SERVER['REQUEST_URI'] : '';
        if (preg_match('#^/(?![/\\\\])[^\x00-\x20\x7F]*$#D', $uri) && !headers_sent()) {
          header('Location: ' . $uri, true, 303);
          exit;
        }
        return;
      }
      if (!$throttled && $limited) sv_flood_ok('login', $key, sv_limit('loginTries'), sv_limit('loginWindow'));
      $failed = true;
    }
  }

  $title = is_string($caption) && trim($caption) !== '' ? $caption : (is_string($okText) ? $okText : '');
  if (trim($title) === '') $title = '-';
  if (!headers_sent()) header('Content-Type: text/html; charset=' . $charset);
  echo "<!DOCTYPE html>\n";
  echo '<html lang="', $html($language), "\">\n<head>\n";
  echo '<meta charset="', $charset === 'UTF-8' ? 'utf-8' : 'iso-8859-1', "\">\n";
  echo "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  // The page's address answers with this login to everyone not logged in, crawlers included: what
  // they would list is the login, not the page.
  echo "<meta name=\"robots\" content=\"noindex\">\n";
  echo '<title>', $html($title), "</title>\n";
  echo '<link rel="stylesheet" href="', $html($folder . '/../global_style.css'), "\" type=\"text/css\">\n";
  echo '<link rel="stylesheet" href="', $html($folder . '/passwordProtection.css'), "\" type=\"text/css\">\n";
  echo "</head>\n<body class=\"solvantoLoginPage\">\n<main>\n";
  echo '<form class="solvantoLogin ', $html($boxClass), "\" method=\"post\" accept-charset=\"UTF-8\">\n";
  echo '<h1 class="solvantoLoginCaption">', $failed && is_string($errorMark) ? $errorMark : '', $html($title),
       "</h1>\n";
  if ($isList) {
    echo '<input type="text" name="', $fieldUser, '" autocomplete="username" required placeholder="',
         $html($placeholderUser), '" aria-label="', $html($placeholderUser), "\">\n";
  }
  echo '<input type="password" name="', $fieldPassword, '" autocomplete="current-password" required placeholder="',
       $html($placeholderPassword), '" aria-label="', $html($placeholderPassword), "\">\n";
  echo "<div class=\"solvantoLoginButtons\">\n";
  echo '<button type="submit" name="', $fieldOk, '" value="1">', $html($okText), "</button>\n";
  if (is_string($cancelText) && $cancelText !== '') {
    echo '<button type="submit" name="', $fieldCancel, '" value="1" formnovalidate>', $html($cancelText),
         "</button>\n";
  }
  echo "</div>\n</form>\n";
  if ($notice !== '') echo '<p class="solvantoLoginNotice" role="alert">', $html($toPage($notice)), "</p>\n";
  // The way back speaks the site's language, as the site's other scripts do, where the site's
  // table of texts is there; the build's text is the program's.
  if (is_string($backText) && trim($backText) !== '') {
    if (!function_exists('sv_text') && is_file(dirname(__DIR__) . '/serverKit/texts.php')) require_once dirname(__DIR__) . '/serverKit/texts.php';
    if (function_exists('sv_text') && sv_text('BackToWebsite') !== 'BackToWebsite') $backText = $toPage(sv_text('BackToWebsite'));
  }
  if (is_string($backText) && trim($backText) !== '')
    echo '<p class="solvantoLoginBack"><a href="', $html($start), '">', $html($backText), "</a></p>\n";
  echo "</main>\n</body>\n</html>\n";
  exit;
})(
  isset($passwordProtectionPassword) ? $passwordProtectionPassword : '',
  isset($passwordProtectionPlaceholderUsername) ? $passwordProtectionPlaceholderUsername : '',
  isset($passwordProtectionPlaceholderPassword) ? $passwordProtectionPlaceholderPassword : '',
  isset($passwordProtectionPath) ? $passwordProtectionPath : '',
  isset($passwordProtectionCaption) ? $passwordProtectionCaption : '',
  isset($passwordProtectionOkButton) ? $passwordProtectionOkButton : '',
  isset($passwordProtectionCancelButton) ? $passwordProtectionCancelButton : '',
  isset($passwordProtectionError) ? $passwordProtectionError : '',
  isset($passwordProtectionBoxClass) ? $passwordProtectionBoxClass : '',
  isset($passwordProtectionBackLink) ? $passwordProtectionBackLink : ''
);
