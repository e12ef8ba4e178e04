<?php
// The share counts of one item's Shariff buttons, asked of the networks and kept for an hour.
require_once __DIR__ . '/ShariffBackend.php';

shariff_backend_answer([
    'services' => [<!%PLACEHOLDER#1%!>],
    'cache' => __DIR__ . '/../saved/shariffCache',
    'ttl' => 3600<!%PLACEHOLDER#2%!>
]);
