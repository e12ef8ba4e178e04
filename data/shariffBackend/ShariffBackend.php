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
// network that cannot be reached or that no longer gives counts is left out of the answer. The environment variable SOLVANTO_SHARIFF_NETWORKS, when set to an address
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
// Keeps the cache folder within its bounds: expired answers go, then the oldest until at most
// $entries answers of at most $bytes in all are left.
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
        if ($now - $time >= $ttl || substr($name, -5) === '.part' && $now - $time > 60) {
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
    if ($seconds <= 0.05) {
        return null;
    }
    $options = [
        'timeout' => $seconds,
        'ignore_errors' => true,
        'header' => "User-Agent: shariff-backend\r\nAccept: application/json\r\n",
    ];
    if ($postJson !== null) {
        $options['method'] = 'POST';
        $options['header'] .= "Content-Type: application/json\r\n";
        $options['content'] = $postJson;
    }
    $deadline = microtime(true) + $seconds;
    $context = stream_context_create(['http' => $options]);
    $stream = @fopen(shariff_backend_endpoint($address), 'rb', false, $context);
    if ($stream === false) {
        return null;
    }
    // Only an answer of 200 carries a count.
    $meta = stream_get_meta_data($stream);
    $status = isset($meta['wrapper_data'][0]) && is_string($meta['wrapper_data'][0]) ? $meta['wrapper_data'][0] : '';
    $body = '';
    while (!feof($stream) && strlen($body) <= 1048576) {
        $left = $deadline - microtime(true);
        if ($left <= 0) {
            fclose($stream);
            return null;
        }
        stream_set_timeout($stream, (int) floor($left), (int) (($left - floor($left)) * 1000000));
        $chunk = fread($stream, 65536);
        if ($chunk === false || ($chunk === '' && stream_get_meta_data($stream)['timed_out'])) {
            fclose($stream);
            return null;
        }
        $body .= $chunk;
    }
    fclose($stream);
    if (!preg_match('#^HTTP/\S+\s+200\b#', $status) || strlen($body) > 1048576) {
        return null;
    }
    return $body;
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

// The misses being asked now, by the cache name of their page, with the time each began; one
// that began longer ago than a miss may take (its request ended without its release) is dropped.
const SHARIFF_BACKEND_ASKING = 'shariff_asking';

// Claims the miss of page `key`, under the short lock of the list of misses being asked: 'hit'
// with the answer when the cache holds it now, 'pending' with the time the miss began when the
// page is being asked, 'busy' when as many misses as may ask at once are asking, 'address' or
// 'site' with the seconds until the limit frees, or 'ask' once the miss is counted and noted.
// False when the list cannot be kept.
function shariff_backend_claim(string $key, string $file, int $ttl, int $bound)
{
    $claim = false;
    $stored = sv_update(SHARIFF_BACKEND_ASKING, [], function (&$asking) use ($key, $file, $ttl, $bound, &$claim) {
        $cached = shariff_backend_cached($file, $ttl);
        if ($cached !== null) {
            $claim = ['hit', $cached];
            return 'unchanged';
        }
        $now = time();
        foreach ($asking as $page => $began) {
            if (!is_int($began) || $began > $now || $began < $now - $bound - 1) {
                unset($asking[$page]);
            }
        }
        if (isset($asking[$key])) {
            $claim = ['pending', $asking[$key]];
            return 'unchanged';
        }
        if (count($asking) >= max(1, sv_limit('shareMissesAtOnce'))) {
            $claim = ['busy', ''];
            return 'unchanged';
        }
        $window = sv_address_refusal('shareMisses', 'shareMisses', 'shareMissesDay');
        if ($window !== '') {
            $claim = ['address', sv_window_seconds($window)];
            return 'unchanged';
        }
        $window = sv_site_refusal('shareMisses', 'siteShareMisses');
        if ($window !== '') {
            $claim = ['site', sv_window_seconds($window)];
            return 'unchanged';
        }
        if (!sv_address_ok('shareMisses', 'shareMisses', 'shareMissesDay') || !sv_site_ok('shareMisses', 'siteShareMisses')) {
            $claim = ['site', sv_limit('hourSeconds')];
            return 'unchanged';
        }
        $asking[$key] = $now;
        $claim = ['ask', ''];
        return true;
    });
    return $stored === true || $stored === 'unchanged' ? $claim : false;
}

function shariff_backend_release(string $key): void
{
    sv_update(SHARIFF_BACKEND_ASKING, [], function (&$asking) use ($key) {
        unset($asking[$key]);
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

// Waits, holding no lock, for the answer another request is asking for the page, until `until`
// (when that miss must have ended): 'hit' with it, or 'late'.
function shariff_backend_await(string $file, int $ttl, int $until): array
{
    while (true) {
        $cached = shariff_backend_cached($file, $ttl);
        if ($cached !== null) {
            return ['hit', $cached];
        }
        if ($file === '' || time() > $until) {
            return ['late', ''];
        }
        usleep(20000);
    }
}

// Asks every network within the miss's bound of `bound` seconds in all and keeps the answer in
// the cache; answers it.
function shariff_backend_ask(array $services, string $url, array $config, string $folder, string $file, int $ttl, int $bound): string
{
    $deadline = microtime(true) + $bound;
    $counts = new stdClass();
    foreach ($services as $service) {
        $count = shariff_backend_count($service, $url, $config, $deadline - microtime(true));
        if ($count !== null) {
            $counts->{strtolower($service)} = $count;
        }
    }
    $answer = json_encode($counts);
    if ($file !== '' && (is_dir($folder) || @mkdir($folder, 0755, true))) {
        sv_guard_folder($folder);
        // Room for the new answer first, so the folder never holds more than its bound.
        shariff_backend_prune($folder, $ttl, max(1, (int) ($config['cacheEntries'] ?? 1000)) - 1,
                              max(0, (int) ($config['cacheBytes'] ?? 1048576) - strlen($answer)));
        // Written beside and renamed, so that a request meanwhile never reads half an answer.
        $part = $file . '.' . getmypid() . '.part';
        if (@file_put_contents($part, $answer) !== false) {
            @rename($part, $file);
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
    // while a network is asked: the miss is claimed under a short lock (the cache looked at again,
    // the limits counted, the page noted as being asked), the networks are asked with none, and
    // the answer is kept for the cache. Requests for the same page meanwhile wait for that answer,
    // no longer than the miss may take; a miss takes at most `shareMissSeconds` for all its
    // networks together, and at most `shareMissesAtOnce` misses ask at once, so that slow
    // networks hold only that many of the server's workers and every other script is served.
    $bound = max(1, sv_limit('shareMissSeconds'));
    $key = $file === '' ? sha1(implode(',', $services) . "\n" . $url) : basename($file, '.json');
    $claim = shariff_backend_claim($key, $file, $ttl, $bound);
    if (is_array($claim) && $claim[0] === 'pending') {
        // The miss began within the second it noted, and keeps its answer just after its bound.
        $claim = shariff_backend_await($file, $ttl, $claim[1] + $bound + 1);
    }
    if (!is_array($claim)) {
        shariff_backend_fail(503, 'Counts cannot be asked now: the site cannot store data.');
        return;
    }
    if ($claim[0] === 'ask') {
        try {
            $answer = ['miss', shariff_backend_ask($services, $url, $config, $folder, $file, $ttl, $bound)];
        } finally {
            shariff_backend_release($key);
        }
    } else {
        $answer = $claim;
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
    if ($answer[0] === 'busy' || $answer[0] === 'late') {
        // The networks are being asked for other pages, or this page's answer did not come in
        // time: no counts now, and nothing kept, so that the next view asks again.
        header('Retry-After: ' . $bound);
        shariff_backend_fail(503, 'Counts cannot be asked now: the networks are slow to answer.');
        return;
    }
    header('X-Shariff-Cache: ' . $answer[0]);
    echo $answer[1];
}
