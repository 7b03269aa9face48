// An MCP client built on the official TypeScript SDK, for lumbra-mcp's
// end-to-end test. It waits for its standard input to end (so the test can
// prepare the room once it knows this process), starts the server over
// stdio with exactly the environment given, lists the tools, calls the ones
// asked for in order, and prints what it saw as one JSON line.
//
//   node client.mjs <server program> '<environment as JSON>' '[["look", {}], ...]'
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [program, environment, calls] = process.argv.slice(2);

await new Promise((resolve) => {
  process.stdin.on('end', resolve);
  process.stdin.resume();
});

const transport = new StdioClientTransport({
  command: program,
  args: [],
  env: JSON.parse(environment),
  stderr: 'inherit',
});
// The stdio transport keeps no record of the version the server agreed to.
let protocolVersion = null;
transport.setProtocolVersion = (version) => {
  protocolVersion = version;
};
const client = new Client({ name: 'vessamire-end-to-end', version: '1.0.0' });
await client.connect(transport);

const listed = await client.listTools();
const results = [];
for (const [name, args] of JSON.parse(calls)) {
  const result = await client.callTool({ name, arguments: args });
  results.push({
    name,
    text: result.content.map((item) => item.text).join(''),
    isError: result.isError ?? false,
    structuredContent: result.structuredContent ?? null,
  });
}
const seen = {
  protocolVersion,
  server: client.getServerVersion(),
  capabilities: client.getServerCapabilities(),
  instructions: client.getInstructions(),
  tools: listed.tools.map((tool) => ({ name: tool.name, readOnly: tool.annotations?.readOnlyHint ?? null })),
  results,
};
await client.close();
process.stdout.write(JSON.stringify(seen) + '\n');
