<?php
// The share-count backend of Shariff buttons: GET ?url=<address of a page of this site> answers a
// JSON object of the counts that the networks give for that address, by Shariff's service names.
//
// It answers only for addresses of the site's own address, which the build writes in: the Host
// header is the visitor's to choose, so it cannot tell this server to ask the networks about
// other sites (with the owner's Facebook token). A page is its scheme, host, port and path: the
// query and the fragment are dropped before anything else, so that made-up queries are one page,
// one cache entry and one question to the networks. Answers are kept in the cache folder for the
// configured time, within a bound of entries and bytes; what is not cached (a miss) asks the
// networks, and misses have the site's limits per address and in all, per hour and per day. Only
// the pages the build wrote are asked for: any other address is answered with no counts. A
// network that no longer gives counts is left out of the answer; one that gives none now keeps
// its last known count, and the page is asked again soon. The environment variable
// SOLVANTO_SHARIFF_NETWORKS, when set to an address
// such as http://127.0.0.1:8080/, takes the place of the networks (tests): every request goes
// there instead, with the network's own address in the query parameter "network".

function shariff_backend_fail(int $status, string $message): void
{
    http_response_code($status);
    echo json_encode(['error' => $message]);
}

// The page an address names: "scheme://host[:port]/path" with the scheme and host in lower case
// and the port only where it is not the scheme's own; null when it is no web address.
function shariff_backend_page(string $url): ?string
{
    if ($url === '' || preg_match('/[\x00-\x20\x7f]/', $url)) {
        return null;
    }
    $parts = parse_url(preg_replace('/[#?].*$/sD', '', $url));
    if (!is_array($parts) || !isset($parts['scheme'], $parts['host']) || isset($parts['user']) || isset($parts['pass'])) {
        return null;
    }
    $scheme = strtolower($parts['scheme']);
    if ($scheme !== 'http' && $scheme !== 'https') {
        return null;
    }
    $port = isset($parts['port']) ? (int) $parts['port'] : ($scheme === 'https' ? 443 : 80);
    $own = $scheme === 'https' ? 443 : 80;
    $path = isset($parts['path']) && $parts['path'] !== '' ? $parts['path'] : '/';
    return $scheme . '://' . strtolower($parts['host']) . ($port === $own ? '' : ':' . $port) . $path;
}

// Whether the page is one of the site whose address the build wrote in: the same scheme, host and
// port and, when the site lies in a folder, inside that folder.
function shariff_backend_own_page(string $url, string $site): bool
{
    $page = shariff_backend_page($url);
    $own = shariff_backend_page($site);
    if ($page === null || $own === null) {
        return false;
    }
    $origin = function (string $address): string {
        return (string) preg_replace('#^([a-z]+://[^/]+).*$#sD', '$1', $address);
    };
    if ($origin($page) !== $origin($own)) {
        return false;
    }
    $url = $page;
    $site = $own;
    $folder = (string) parse_url($site, PHP_URL_PATH);
    $folder = rtrim($folder, '/') . '/';
    $path = (string) parse_url($url, PHP_URL_PATH);
    $path = $path === '' ? '/' : $path;
    return strncmp($path . (substr($path, -1) === '/' ? '' : '/'), $folder, strlen($folder)) === 0
        && strpos($path, '/../') === false;
}

// The address of the page the build wrote that `url` names, as the site knows it: the site's own
// address (which the build wrote in) and the page list's own spelling of the page's path below it,
// a folder's address naming its index page; null when the list holds no such page. However a
// visitor spells a page (percent-encoded, a folder for its index page), it is one page, asked of
// the networks and cached once. Without a list no page is known.
function shariff_backend_built_page(string $url, string $site, string $pages): ?string
{
    static $known = null;
    if ($known === null) {
        $list = $pages !== '' && is_file($pages) ? include $pages : null;
        $known = is_array($list) ? array_flip(array_filter($list, 'is_string')) : [];
    }
    $own = (string) shariff_backend_page($site);
    $folder = rtrim((string) parse_url($own, PHP_URL_PATH), '/') . '/';
    $path = (string) parse_url($url, PHP_URL_PATH);
    $path = $path === '' ? '/' : $path;
    if (strncmp($path, $folder, strlen($folder)) !== 0) {
        return null;
    }
    $below = rawurldecode(substr($path, strlen($folder)));
    $found = null;
    if ($below === '' || substr($below, -1) === '/') {
        foreach (['index.html', 'index.php', 'index.htm'] as $index) {
            if (isset($known[$below . $index])) {
                $found = $below . $index;
                break;
            }
        }
    } elseif (isset($known[$below])) {
        $found = $below;
    }
    if ($found === null) {
        return null;
    }
    $origin = (string) preg_replace('#^([a-z]+://[^/]+).*$#sD', '$1', $own);
    return $origin . $folder . implode('/', array_map('rawurlencode', explode('/', (string) $found)));
}
// Keeps the cache folder within its bounds: answers that expired a `ttl` ago go (until then they
// are the page's last known counts), then the oldest until at most $entries answers of at most
// $bytes in all are left.
function shariff_backend_prune(string $folder, int $ttl, int $entries, int $bytes): void
{
    $files = [];
    $now = time();
    foreach (@scandir($folder) ?: [] as $name) {
        if (!preg_match('/^[0-9a-f]{40}\.json(\.\d+\.part)?$/D', $name)) {
            continue;
        }
        $path = $folder . '/' . $name;
        $time = @filemtime($path);
        if ($time === false) {
            continue;
        }
        if ($now - $time >= 2 * $ttl || substr($name, -5) === '.part' && $now - $time > 60) {
            @unlink($path);
            continue;
        }
        if (substr($name, -5) !== '.part') {
            $files[] = [$time, $path, (int) @filesize($path)];
        }
    }
    usort($files, function ($a, $b) { return $a[0] <=> $b[0]; });
    $total = array_sum(array_column($files, 2));
    while (count($files) > 0 && (count($files) > $entries || $total > $bytes)) {
        $oldest = array_shift($files);
        @unlink($oldest[1]);
        $total -= $oldest[2];
    }
}

function shariff_backend_endpoint(string $address): string
{
    $base = getenv('SOLVANTO_SHARIFF_NETWORKS');
    if ($base === false || $base === '') {
        return $address;
    }
    return $base . (strpos($base, '?') === false ? '?' : '&') . 'network=' . rawurlencode($address);
}

// The body of a network's answer of 200, or null. $seconds bounds the whole question: the
// connection, the request and the answer, however slowly a network sends it.
function shariff_backend_fetch(string $address, float $seconds, ?string $postJson = null): ?string
{
    require_once dirname(__DIR__) . '/serverKit/http.php';
    $headers = ['User-Agent: shariff-backend', 'Accept: application/json'];
    if ($postJson !== null) {
        $headers[] = 'Content-Type: application/json';
    }
    $answer = sv_http_fetch(shariff_backend_endpoint($address), $seconds, $postJson === null ? 'GET' : 'POST', $headers, $postJson);
    return is_array($answer) && $answer[0] === 200 ? $answer[2] : null;
}

function shariff_backend_json(?string $body)
{
    if ($body === null) {
        return null;
    }
    $data = json_decode($body, true);
    return is_array($data) ? $data : null;
}

// The count of one service for the page address, asked within $seconds; null when the network
// gives none in time.
function shariff_backend_count(string $service, string $url, array $config, float $seconds): ?int
{
    $u = rawurlencode($url);
    switch ($service) {
        case 'Facebook':
            $facebook = $config['Facebook'] ?? null;
            if (!is_array($facebook) || ($facebook['app_id'] ?? '') === '' || ($facebook['secret'] ?? '') === '') {
                return null;
            }
            $token = rawurlencode($facebook['app_id'] . '|' . $facebook['secret']);
            $data = shariff_backend_json(shariff_backend_fetch(
                'https://graph.facebook.com/v18.0/?id=' . $u . '&fields=engagement&access_token=' . $token, $seconds));
            return isset($data['engagement']['share_count']) ? (int) $data['engagement']['share_count'] : null;
        case 'Pinterest':
            $body = shariff_backend_fetch('https://api.pinterest.com/v1/urls/count.json?callback=x&url=' . $u, $seconds);
            return ($body !== null && preg_match('/"count"\s*:\s*(\d+)/', $body, $m)) ? (int) $m[1] : null;
        case 'Reddit':
            $data = shariff_backend_json(shariff_backend_fetch('https://www.reddit.com/api/info.json?url=' . $u, $seconds));
            if (!isset($data['data']['children']) || !is_array($data['data']['children'])) {
                return null;
            }
            $sum = 0;
            foreach ($data['data']['children'] as $child) {
                $sum += (int) ($child['data']['score'] ?? 0);
            }
            return $sum;
        case 'Xing':
            $data = shariff_backend_json(shariff_backend_fetch('https://www.xing-share.com/spi/shares/statistics', $seconds,
                json_encode(['url' => $url])));
            return isset($data['share_counter']) ? (int) $data['share_counter'] : null;
        case 'Flattr':
            $data = shariff_backend_json(shariff_backend_fetch('https://api.flattr.com/rest/v2/things/lookup/?url=' . $u, $seconds));
            if ($data === null) {
                return null;
            }
            return isset($data['flattrs']) ? (int) $data['flattrs'] : 0;
        case 'Vk':
            $body = shariff_backend_fetch('https://vk.com/share.php?act=count&index=1&url=' . $u, $seconds);
            return ($body !== null && preg_match('/VK\.Share\.count\(\d+,\s*(\d+)\)/', $body, $m)) ? (int) $m[1] : null;
        default:
            // LinkedIn, StumbleUpon and AddThis give no counts any more.
            return null;
    }
}

// Whether the backend asks a network for the service: the networks that still give counts, and
// Facebook with the owner's app. A service it does not ask is no failure of a lookup.
function shariff_backend_asks(string $service, array $config): bool
{
    if ($service === 'Facebook') {
        $facebook = $config['Facebook'] ?? null;
        return is_array($facebook) && ($facebook['app_id'] ?? '') !== '' && ($facebook['secret'] ?? '') !== '';
    }
    return in_array($service, ['Pinterest', 'Reddit', 'Xing', 'Flattr', 'Vk'], true);
}

// The lookups asking the networks now, by the cache name of their page with the time each began,
// and the requests waiting for one of them, each with that page and the time it stops waiting. A
// lookup asks within `shareMissSeconds` of its start and keeps its answer at once, so it cannot
// run longer than that and SHARIFF_BACKEND_MARGIN: a claim older than that is one whose request
// ended without its release (killed), and is dropped. As that bound is real, at most
// `shareMissesAtOnce` lookups run at once, however the networks behave.
const SHARIFF_BACKEND_ASKING = 'shariff_asking';
const SHARIFF_BACKEND_MARGIN = 2;

// The seconds a waiting request waits at most for another's lookup of its page.
function shariff_backend_wait_seconds(): float
{
    return min(1000, sv_limit('shareWaitMilliseconds')) / 1000;
}

// Claims the lookup of page `key`, under the short lock of the list of lookups: 'hit' with the
// answer when the cache holds it now; when the page is being asked, 'wait' with the waiter's id,
// the time the lookup must have ended and the time the wait ends (`shareWaitMilliseconds` after
// the lookup began), or 'pending' with the first time when the wait would end already, as many
// requests wait as may, or the page has last known counts to answer with at once ($last);
// 'busy' with the seconds until a running lookup must have ended when as many lookups run as
// may; 'address' or 'site' with the seconds until the limit frees; or 'ask' with the lookup's
// deadline once the miss is counted and noted. False when the list cannot be kept.
function shariff_backend_claim(string $key, string $file, int $ttl, int $bound, bool $last)
{
    $claim = false;
    $stored = sv_update(SHARIFF_BACKEND_ASKING, [], function (&$asking) use ($key, $file, $ttl, $bound, $last, &$claim) {
        $cached = shariff_backend_cached($file, $ttl);
        if ($cached !== null) {
            $claim = ['hit', $cached];
            return 'unchanged';
        }
        $now = microtime(true);
        $wait = shariff_backend_wait_seconds();
        $lookups = isset($asking['lookups']) && is_array($asking['lookups']) ? $asking['lookups'] : [];
        $waiters = isset($asking['waiters']) && is_array($asking['waiters']) ? $asking['waiters'] : [];
        $before = [$lookups, $waiters];
        foreach ($lookups as $page => $began) {
            if (!is_numeric($began) || $began > $now + 1 || $began < $now - $bound - SHARIFF_BACKEND_MARGIN) {
                unset($lookups[$page]);
            }
        }
        foreach ($waiters as $id => $waiter) {
            $until = is_array($waiter) ? ($waiter[1] ?? null) : null;
            if (!is_numeric($until) || $until < $now - 1 || $until > $now + $wait + 1 || !is_string($waiter[0] ?? null)) {
                unset($waiters[$id]);
            }
        }
        $asking = ['lookups' => $lookups, 'waiters' => $waiters];
        $changed = $before !== [$lookups, $waiters];
        if (isset($lookups[$key])) {
            // Only the first moments of a lookup are waited for: networks that answer at once
            // answer within them, and slow ones hold no more workers for it.
            $ends = $lookups[$key] + $bound + SHARIFF_BACKEND_MARGIN;
            $until = $lookups[$key] + $wait;
            // A request that waited for a lookup now ended leaves in a moment: it is not counted.
            $waiting = count(array_filter($waiters, function ($waiter) use ($lookups) { return isset($lookups[$waiter[0]]); }));
            if ($last || $now >= $until || $waiting >= sv_limit('shareWaitersAtOnce')) {
                $claim = ['pending', $ends];
                return $changed ? true : 'unchanged';
            }
            $id = bin2hex(random_bytes(8));
            $asking['waiters'][$id] = [$key, $until];
            $claim = ['wait', $id, $ends, $until];
            return true;
        }
        if (count($lookups) >= max(1, sv_limit('shareMissesAtOnce'))) {
            $claim = ['busy', min($lookups) + $bound + SHARIFF_BACKEND_MARGIN - $now];
            return $changed ? true : 'unchanged';
        }
        $window = sv_address_refusal('shareMisses', 'shareMisses', 'shareMissesDay');
        if ($window !== '') {
            $claim = ['address', sv_window_seconds($window)];
            return $changed ? true : 'unchanged';
        }
        $window = sv_site_refusal('shareMisses', 'siteShareMisses');
        if ($window !== '') {
            $claim = ['site', sv_window_seconds($window)];
            return $changed ? true : 'unchanged';
        }
        if (!sv_address_ok('shareMisses', 'shareMisses', 'shareMissesDay') || !sv_site_ok('shareMisses', 'siteShareMisses')) {
            $claim = ['site', sv_limit('hourSeconds')];
            return $changed ? true : 'unchanged';
        }
        $asking['lookups'][$key] = $now;
        $claim = ['ask', $now + $bound];
        return true;
    });
    return $stored === true || $stored === 'unchanged' ? $claim : false;
}

// Ends the lookup `key` (`what` 'lookups') or the wait `key` ('waiters').
function shariff_backend_release(string $what, string $key): void
{
    sv_update(SHARIFF_BACKEND_ASKING, [], function (&$asking) use ($what, $key) {
        if (!isset($asking[$what][$key])) {
            return 'unchanged';
        }
        unset($asking[$what][$key]);
        return true;
    });
}

// The cached answer of the page while it is fresh, else null.
function shariff_backend_cached(string $file, int $ttl): ?string
{
    clearstatcache(true, $file);
    if ($file === '' || !is_file($file) || time() - (int) @filemtime($file) >= $ttl) {
        return null;
    }
    $cached = @file_get_contents($file);
    return $cached === false ? null : $cached;
}

// The page's last known counts, however old (the cache keeps them for another `ttl` after they
// expire), or null.
function shariff_backend_last_known(string $file): ?string
{
    if ($file === '' || !is_file($file)) {
        return null;
    }
    $known = @file_get_contents($file);
    return $known !== false && is_array(json_decode($known, true)) ? $known : null;
}

// Waits, holding no lock, for the answer another request is asking for the page, until `until`:
// 'hit' with it, or 'late'.
function shariff_backend_await(string $file, int $ttl, float $until): array
{
    while (true) {
        $cached = shariff_backend_cached($file, $ttl);
        if ($cached !== null) {
            return ['hit', $cached];
        }
        if ($file === '' || microtime(true) >= $until) {
            return ['late', ''];
        }
        usleep(20000);
    }
}

// Asks every network until `deadline` (microtime) and keeps the answer in the cache; answers it.
// A network that gives no count keeps its last known one in the answer, and an answer that lacks
// a network's count is kept for `shareRetrySeconds` only, so that the page is asked again soon.
function shariff_backend_ask(array $services, string $url, array $config, string $folder, string $file, int $ttl, float $deadline): string
{
    $last = shariff_backend_json(shariff_backend_last_known($file)) ?? [];
    $counts = new stdClass();
    $failed = false;
    foreach ($services as $service) {
        if (!shariff_backend_asks($service, $config)) {
            continue;
        }
        $count = shariff_backend_count($service, $url, $config, $deadline - microtime(true));
        $name = strtolower($service);
        if ($count !== null) {
            $counts->{$name} = $count;
            continue;
        }
        $failed = true;
        if (isset($last[$name]) && is_int($last[$name])) {
            $counts->{$name} = $last[$name];
        }
    }
    $answer = json_encode($counts);
    if ($file !== '' && (is_dir($folder) || @mkdir($folder, 0755, true))) {
        sv_guard_folder($folder);
        // Room for the new answer first, so the folder never holds more than its bound.
        shariff_backend_prune($folder, $ttl, max(1, (int) ($config['cacheEntries'] ?? 1000)) - 1,
                              max(0, (int) ($config['cacheBytes'] ?? 1048576) - strlen($answer)));
        // Written beside and renamed, so that a request meanwhile never reads half an answer. The
        // file's date is when its answer began to be fresh.
        $part = $file . '.' . getmypid() . '.part';
        if (@file_put_contents($part, $answer) !== false && @rename($part, $file) && $failed) {
            @touch($file, time() - $ttl + min($ttl, sv_limit('shareRetrySeconds')));
        }
    }
    return $answer;
}

function shariff_backend_answer(array $config): void
{
    header('Content-Type: application/json; charset=utf-8');
    header('Cache-Control: no-store');
    $asked = isset($_GET['url']) && is_string($_GET['url']) && strlen($_GET['url']) <= 2000 ? $_GET['url'] : '';
    $url = shariff_backend_page($asked);
    $site = (string) ($config['site'] ?? '');
    if ($url === null || !shariff_backend_own_page($url, $site)) {
        shariff_backend_fail(400, 'Counts are given for the pages of this site only.');
        return;
    }
    // An address of the site that names no page of it (made up, or a page since removed) has no
    // counts to ask for: an empty answer that costs the networks and the site's budget nothing.
    $url = shariff_backend_built_page($url, $site, (string) ($config['pages'] ?? ''));
    if ($url === null) {
        echo '{}';
        return;
    }
    $services = array_values(array_filter($config['services'] ?? [], 'is_string'));
    $folder = (string) ($config['cache'] ?? '');
    $ttl = (int) ($config['ttl'] ?? 3600);
    $file = $folder === '' ? '' : $folder . '/' . sha1(implode(',', $services) . "\n" . $url) . '.json';
    if ($file !== '' && is_file($file) && time() - filemtime($file) < $ttl) {
        $cached = file_get_contents($file);
        if ($cached !== false) {
            header('X-Shariff-Cache: hit');
            echo $cached;
            return;
        }
    }
    // A miss asks the networks: so often per address, and so often in all, in an hour and a day.
    $kit = dirname(__DIR__) . '/serverKit/store.php';
    if (!is_file($kit)) {
        shariff_backend_fail(503, 'Counts cannot be asked now.');
        return;
    }
    require_once $kit;
    if (!sv_prepare_saved()) {
        shariff_backend_fail(503, 'Counts cannot be asked now: the site cannot store data.');
        return;
    }
    // One page is asked of the networks once however many ask for it together, and no lock is held
    // while a network is asked: the lookup is claimed under a short lock (the cache looked at
    // again, the limits counted, the page noted as being asked), the networks are asked with none,
    // and the answer is kept for the cache. A lookup takes at most `shareMissSeconds` for all its
    // networks together, and at most `shareMissesAtOnce` run at once. Every other request answers
    // at once: with the page's last known counts when there are any, else with a 503 that says when
    // the running lookup has ended; only `shareWaitersAtOnce` requests of a page that was never
    // counted wait for its lookup, and only within `shareWaitMilliseconds` of its start. So slow
    // networks hold a few of the server's workers, for a bounded time, and every other script is
    // served.
    $bound = max(1, sv_limit('shareMissSeconds'));
    $key = $file === '' ? sha1(implode(',', $services) . "\n" . $url) : basename($file, '.json');
    $last = shariff_backend_last_known($file);
    $claim = shariff_backend_claim($key, $file, $ttl, $bound, $last !== null);
    if (is_array($claim) && $claim[0] === 'wait') {
        try {
            $waited = shariff_backend_await($file, $ttl, $claim[3]);
        } finally {
            shariff_backend_release('waiters', $claim[1]);
        }
        $claim = $waited[0] === 'hit' ? $waited : ['pending', $claim[2]];
    }
    if (!is_array($claim)) {
        shariff_backend_fail(503, 'Counts cannot be asked now: the site cannot store data.');
        return;
    }
    if ($claim[0] === 'ask') {
        try {
            $answer = ['miss', shariff_backend_ask($services, $url, $config, $folder, $file, $ttl, $claim[1])];
        } finally {
            shariff_backend_release('lookups', $key);
        }
    } else {
        $answer = $claim;
    }
    if ($answer[0] !== 'hit' && $answer[0] !== 'miss' && $last !== null) {
        // No lookup now: the counts the page had, which the header says are not fresh.
        header('X-Shariff-Cache: stale');
        echo $last;
        return;
    }
    if ($answer[0] === 'address') {
        header('Retry-After: ' . $answer[1]);
        shariff_backend_fail(429, 'Too many new pages asked from your address. Please try again later.');
        return;
    }
    if ($answer[0] === 'site') {
        header('Retry-After: ' . $answer[1]);
        shariff_backend_fail(503, 'Counts cannot be asked now.');
        return;
    }
    if ($answer[0] === 'busy' || $answer[0] === 'pending') {
        // The networks are being asked for other pages, or for this one: no counts now, and the
        // time until that lookup has ended at the latest.
        $retry = $answer[0] === 'busy' ? $answer[1] : $answer[1] - microtime(true);
        header('Retry-After: ' . max(1, (int) ceil($retry)));
        shariff_backend_fail(503, 'Counts cannot be asked now: the networks are slow to answer.');
        return;
    }
    header('X-Shariff-Cache: ' . $answer[0]);
    echo $answer[1];
}
