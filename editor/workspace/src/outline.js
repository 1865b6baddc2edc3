// The outline of a document from its syntax tree: the headings of Markdown
// and HTML, and the definitions of the other languages (functions, types,
// classes, rules, top-level keys), nested as they are in the text.

import { ensureSyntaxTree, Language, syntaxTree, syntaxTreeAvailable } from '@codemirror/language';

export const OUTLINE_LIMIT = 1000;
// How long the outline may wait for the parser at a time on a large document,
// in ms; the page gives it further slices until the whole text is parsed.
const PARSE_BUDGET = 40;
const LABEL_LENGTH = 80;

// Per language: which nodes are entries, and how an entry is named.
//   name: child node types whose text is the entry's name (the first one wins)
//   within: child node types searched for the name as well (declarators)
//   header: the entry is named by its text up to its first `body` child
//   depth: entries nested deeper than this are left out (data languages)
//   bodied: node types that are entries only with one of these children (a
//     type's definition, not a mention of it as in `struct s *p`)
//   declarations: node types that are entries when they declare a function
//     (a method in its class, a function in a header), outside function bodies
const CODE = {
  rust: {
    nodes: ['FunctionItem', 'StructItem', 'EnumItem', 'UnionItem', 'TraitItem', 'ModItem', 'TypeItem', 'MacroDefinition'],
    name: ['BoundIdentifier', 'TypeIdentifier', 'Identifier'],
    headers: { ImplItem: ['DeclarationList'] },
  },
  javascript: {
    nodes: ['FunctionDeclaration', 'ClassDeclaration', 'MethodDeclaration', 'InterfaceDeclaration',
      'TypeAliasDeclaration', 'EnumDeclaration'],
    name: ['VariableDefinition', 'PropertyDefinition', 'PrivatePropertyDefinition', 'TypeDefinition'],
    functionValues: ['ArrowFunction', 'FunctionExpression'],
  },
  python: { nodes: ['FunctionDefinition', 'ClassDefinition'], name: ['VariableName'] },
  cpp: {
    nodes: ['FunctionDefinition', 'ClassSpecifier', 'StructSpecifier', 'UnionSpecifier', 'EnumSpecifier', 'NamespaceDefinition'],
    name: ['Identifier', 'TypeIdentifier', 'ScopedIdentifier', 'FieldIdentifier', 'DestructorName', 'OperatorName',
      'ScopedTypeIdentifier', 'TemplateFunction'],
    within: ['FunctionDeclarator', 'PointerDeclarator', 'ReferenceDeclarator'],
    // A function's own name sits in its declarator, after the return type.
    declared: ['FunctionDefinition', 'Declaration', 'FieldDeclaration'],
    bodied: {
      ClassSpecifier: ['FieldDeclarationList'], StructSpecifier: ['FieldDeclarationList'],
      UnionSpecifier: ['FieldDeclarationList'], EnumSpecifier: ['EnumeratorList'],
    },
    declarations: { nodes: ['Declaration', 'FieldDeclaration'], declarator: 'FunctionDeclarator',
      through: ['PointerDeclarator', 'ReferenceDeclarator'], outside: ['FunctionDefinition', 'LambdaExpression'] },
  },
  go_lang: { nodes: ['FunctionDecl', 'MethodDecl', 'TypeSpec'], name: ['DefName', 'FieldName'] },
  java: {
    nodes: ['ClassDeclaration', 'InterfaceDeclaration', 'EnumDeclaration', 'RecordDeclaration', 'MethodDeclaration',
      'ConstructorDeclaration', 'AnnotationTypeDeclaration'],
    name: ['Definition'],
  },
  css: { headers: { RuleSet: ['Block'], MediaStatement: ['Block'], KeyframesStatement: ['KeyframeList'], SupportsStatement: ['Block'] } },
  json: { nodes: ['Property'], name: ['PropertyName'], depth: 2, unquote: true },
  yaml: { nodes: ['Pair'], name: ['Key'], depth: 2 },
  xml: { nodes: ['Element'], name: ['TagName'], within: ['OpenTag', 'SelfClosingTag'], depth: 3 },
  sql: { statements: true },
};
CODE.typescript = CODE.javascript;

const squeeze = (text) => {
  const t = text.replace(/\s+/g, ' ').trim();
  return t.length > LABEL_LENGTH ? `${t.slice(0, LABEL_LENGTH - 1)}…` : t;
};

// [{label, level, from}] in document order; level 1 is the outermost.
export function outlineOf(state, language, tree = outlineTree(state)) {
  if (language === 'markdown') return headings(state, tree, markdownHeading);
  if (language === 'html') return headings(state, tree, htmlHeading);
  const spec = CODE[language];
  if (!spec) return [];
  return spec.statements ? statements(state, tree) : definitions(state, tree, spec);
}

// The tree to outline: the parser works on toward the end of the text for a
// slice of time; the whole text's tree once it got there, else as far as the
// editor has parsed (around what is shown).
export function outlineTree(state) {
  return ensureSyntaxTree(state, state.doc.length, PARSE_BUDGET) ?? syntaxTree(state);
}

// Whether the parser has reached the end of the text: until then the outline
// holds only the part before where it got. A text without a grammar has nothing to wait for.
export function outlineWhole(state) {
  return !state.field(Language.state, false) || syntaxTreeAvailable(state, state.doc.length);
}

function headings(state, tree, headingOf) {
  const out = [];
  tree.iterate({
    enter: (node) => {
      if (out.length >= OUTLINE_LIMIT) return false;
      const h = headingOf(state, node);
      if (h === undefined) return undefined;
      if (h !== null && h.label !== '') out.push({ label: h.label, level: h.level, from: node.from });
      return false;
    },
  });
  return out;
}

function markdownHeading(state, node) {
  const m = /^(?:ATXHeading(\d)|SetextHeading(\d))$/.exec(node.name);
  if (!m) return node.name === 'Document' || node.name === 'Blockquote' || /List|ListItem/.test(node.name) ? undefined : null;
  let text = state.sliceDoc(node.from, node.to);
  text = m[1] ? text.replace(/^\s*#+\s*/, '').replace(/\s+#+\s*$/, '') : text.split('\n')[0];
  return { label: squeeze(text), level: Number(m[1] ?? m[2]) };
}

function htmlHeading(state, node) {
  if (node.name !== 'Element') return node.name === 'Document' ? undefined : null;
  const tag = node.node.getChild('OpenTag')?.getChild('TagName');
  const m = tag && /^h([1-6])$/i.exec(state.sliceDoc(tag.from, tag.to));
  if (!m) return undefined;
  const open = node.node.getChild('OpenTag');
  const close = node.node.getChild('CloseTag');
  const inner = state.sliceDoc(open.to, close ? close.from : node.to).replace(/<[^>]*>/g, '');
  return { label: squeeze(inner), level: Number(m[1]) };
}

function nameOf(state, node, spec, inDeclarator = false) {
  const declared = !inDeclarator && spec.declared?.includes(node.name);
  for (let child = node.firstChild; child; child = child.nextSibling) {
    if (!declared && spec.name.includes(child.name)) {
      const text = state.sliceDoc(child.from, child.to);
      return spec.unquote ? text.replace(/^"|"$/g, '') : text;
    }
    if (spec.within?.includes(child.name)) {
      const inner = nameOf(state, child, spec, true);
      if (inner) return inner;
    }
  }
  return null;
}

function headerOf(state, node, bodies) {
  let body = node.firstChild;
  while (body && !bodies.includes(body.name)) body = body.nextSibling;
  return squeeze(state.sliceDoc(node.from, body ? body.from : Math.min(node.to, node.from + LABEL_LENGTH * 2)));
}

function definitions(state, tree, spec) {
  const out = [];
  const open = [];   // end positions of the entries around the cursor
  tree.iterate({
    enter: (ref) => {
      if (out.length >= OUTLINE_LIMIT) return false;
      while (open.length && open.at(-1) <= ref.from) open.pop();
      const node = ref.node;
      let label = null;
      if (spec.headers?.[ref.name]) label = headerOf(state, node, spec.headers[ref.name]);
      else if (spec.nodes?.includes(ref.name)) {
        const bodies = spec.bodied?.[ref.name];
        if (!bodies || bodies.some((b) => node.getChild(b))) label = nameOf(state, node, spec);
      } else if (spec.declarations?.nodes.includes(ref.name)) {
        label = declaredFunction(state, node, spec);
        if (label === null) return false;
      }
      else if (spec.functionValues && ref.name === 'VariableDeclaration') {
        const value = spec.functionValues.some((f) => node.getChild(f));
        if (value) label = nameOf(state, node, spec);
      }
      if (label === null || label === '') return undefined;
      if (spec.depth && open.length >= spec.depth) return false;
      out.push({ label: squeeze(label), level: open.length + 1, from: ref.from });
      open.push(ref.to);
      return undefined;
    },
  });
  return out;
}

// The name a declaration gives a function (`int f(int);`, `virtual T m() const = 0;`),
// or null for any other declaration: variables, function pointers, and what a
// function body declares (`std::string s(name);` reads as a function there).
function declaredFunction(state, node, spec) {
  const { declarator, through, outside } = spec.declarations;
  for (let up = node.parent; up; up = up.parent) if (outside.includes(up.name)) return null;
  let d = node.firstChild;
  while (d && d.name !== declarator && !through.includes(d.name)) d = d.nextSibling;
  while (d && through.includes(d.name)) {
    let inner = d.firstChild;
    while (inner && inner.name !== declarator && !through.includes(inner.name)) inner = inner.nextSibling;
    d = inner;
  }
  return d ? nameOf(state, d, spec, true) : null;
}

// SQL scripts: the statements that define something, by their opening words.
function statements(state, tree) {
  const out = [];
  for (let node = tree.topNode.firstChild; node && out.length < OUTLINE_LIMIT; node = node.nextSibling) {
    if (node.name !== 'Statement') continue;
    const text = state.sliceDoc(node.from, Math.min(node.to, node.from + 400));
    const m = /^\s*((?:create|alter)\b[^(;]*)/i.exec(text);
    if (m) out.push({ label: squeeze(m[1]), level: 1, from: node.from });
  }
  return out;
}
