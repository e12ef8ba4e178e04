<?php
// The share counts of one item's Shariff buttons, asked of the networks and kept for an hour.
require_once __DIR__ . '/ShariffBackend.php';

shariff_backend_answer([
    'services' => [<!%PLACEHOLDER#1%!>],
    'cache' => __DIR__ . '/../saved/shariffCache',
    'ttl' => 3600,
    // The bound of the cache: answers and bytes.
    'cacheEntries' => 1000,
    'cacheBytes' => 1048576,
    // The site's own address: counts are given for its pages only.
    'site' => '<!%PLACEHOLDER#3%!>',
    // The built site's pages: counts are asked of the networks for these only.
    'pages' => __DIR__ . '/pages.php'<!%PLACEHOLDER#2%!>
]);
